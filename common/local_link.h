// The terminal's local channel to other programs of the same user: where its
// socket lives (a per-user runtime folder that only the user can enter),
// the framing of its messages, the parse of the security number other
// programs send ("7600000" is Shanghai 600000), the change-code text of the
// copy-data message, and the 120-byte quote record handed to an order-entry
// program. Plain C++, any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct quote_record;

// The runtime folder: $XDG_RUNTIME_DIR when it is a folder of this user that
// nobody else may enter, else /tmp/kivw-<uid> (made with mode 0700 and
// checked the same way). "" when neither is safe.
std::string LocalLinkRuntimeDir();
// The socket of the terminal running from the home folder: one per user and
// installation. "" without a safe runtime folder.
std::string LocalLinkSocketPath(const std::string& homePath);

// Whether the peer of a connected local socket runs as this user (the
// kernel's credentials of the connecting process). False when they cannot
// be had.
bool LocalPeerIsThisUser(int fd);

// One message: a name ("Stock", "Query_Account" ...), a number and data.
struct link_message {
  std::string name;
  std::int64_t value = 0;
  std::string data;
};
constexpr std::size_t kLinkMaxFrame = 4096;
constexpr std::size_t kLinkMaxName = 64;
// The frame: 32-bit length (of what follows), the name and a NUL, the
// 64-bit number, the data; all little-endian.
std::string EncodeLinkMessage(const link_message& m);
// Takes whole frames off the front of buf into out (the rest stays in buf).
// False on a malformed frame (too long, no name, a name too long): the
// connection should end.
bool DecodeLinkMessages(std::string* buf, std::vector<link_message>* out);

// The security of a number: *market 0 Shenzhen ('6'), 1 Shanghai ('7'), -1
// any; the code after the first digit, or for a first digit below '3' that
// many letters coded as two-digit numbers from 'A' and the rest. False for a
// number that gives no code.
bool ParseLinkSecurityNumber(long long number, int* market, std::string* code);
// The code of a change-code text ("...Command=ChangeCode...CodeList=..."):
// only the first 98 bytes count (the copy ends there); the code follows
// "CodeList=" (one non-digit prefix character skipped), at most 6
// characters. "" when the text is none.
std::string ParseChangeCodeText(const void* data, std::size_t length);

// The standard quote record: prices x 1000 rounded, the amount truncated,
// volumes x 100, every value saturated to the 32-bit range; "BRAV" and the
// code at byte 108.
constexpr std::size_t kTradeQuoteRecordSize = 120;
std::string BuildTradeQuoteRecord(const quote_record& q, const std::string& code);
