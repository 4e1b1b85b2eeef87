#pragma once
// The system's logo: the band with the name and the claim that the printed forms, the
// console's logo box, the message centre and the updater's window show. It lives here, as
// the updater shares nothing else with the client.

#include <QImage>

namespace platform {

// The logo, 60 x 14 mm at 300 dots per inch, on a transparent ground.
QImage QuendalLogo();

}  // namespace platform
