#pragma once

namespace Uniakt {
// The client's start: creates the start form and shows it without waiting; its load runs
// the start sequence, and the program then lives on the events of its forms.
void Main();
}  // namespace Uniakt
