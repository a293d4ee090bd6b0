// The block cipher of the extended-market login for the simulator: the
// terminal's cipher compiled here under a name of its own, so the simulator
// links without the terminal's libraries and tests that link both see two
// distinct classes.
#define CBlowfish SimBlowfish
#define BlowfishForKey SimBlowfishForKey
#include "common/blowfish.cpp"  // NOLINT(bugprone-suspicious-include)
