#pragma once
// The state-register result shared by the hand-off file, the wait form and the admission
// check: -1 pending, 0 not blocked, 1 blocked, 2 no answer page, 3 invalid characters,
// 4 several hits, 5 query impossible, 6 birth date over 120 years ago, 7 register
// maintenance, 8 invalid input. It keeps its value between checks.

namespace admission {

inline int OASISState = -1;

}  // namespace admission
