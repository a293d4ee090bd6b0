// The one-byte keys with which the server scrambles some answers, agreed
// between the terminal and its quote servers (and the quote simulator).
#pragma once

// [0] order queues (1319), [1] tick-by-tick continuations (1361/1362),
// [2] incremental quotes (1318), [3] their premium form (1349).
inline constexpr unsigned char kHqAnswerKeys[4] = {0x5A, 0x3C, 0x96, 0x69};
// The premium extra records (1390/1395) are scrambled with a key of their own.
inline constexpr unsigned char kHqL2AnswerKey = 0xA7;
