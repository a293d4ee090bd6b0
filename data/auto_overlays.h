// The securities the two charts overlay by themselves (自动叠加).
#pragma once

struct security_record;

// Bit 1 of bits: the security's market index (399001 for Shenzhen, 999999
// for Shanghai); bit 2: a warrant's underlying A shares, from its related
// securities. skipSelf leaves the security itself out (the intraday chart
// overlays nothing on itself). Writes at most max (clamped to 0..5) records
// into out and returns their count; 0 without a security or a table. UI thread.
int FindAutoOverlays(const security_record* security, int bits, security_record** out, int max, bool skipSelf);
