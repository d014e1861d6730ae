// ln 2 as every kernel uses it.
#pragma once

// The double nearest ln 2 (0x3FE62E42FEFA39EF).
constexpr double ln_2 = 0.6931471805599453;
