// Zeltar, the formula engine: the records it exchanges with its host and the
// one class, CalcInterface, through which a host compiles and computes
// indicators, condition formulas, trading systems and colour K-lines.
// The library knows nothing of the terminal; it pulls market data through the
// data callback that the host registers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma pack(push, 1)
// The engine's time stamp (8 bytes). "Unset" when its first 7 bytes are zero.
struct tag_NTime {
  std::int16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t reserved;
};

// One bar as the engine takes it (35 bytes). Minute periods carry year 0.
struct calc_bar_record {
  std::int16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  float open;
  float high;
  float low;
  float close;
  float amount;
  float volume;
  std::int16_t advance;   // advancing count (indexes)
  std::int16_t decline;   // declining count (indexes)
};

// One parameter of a formula (80 bytes): name, range, step, default and the
// value in use for each of the 12 period slots.
struct tag_INDEXPARAM {
  char name[16];
  float minValue;
  float maxValue;
  float step;
  float defValue;
  float value[12];
};

// One output line (28 bytes).
struct tag_INDEXLINE {
  char name[16];          // GBK, NUL-terminated
  std::int32_t type;      // drawing type: ZELTAR_LINE_* below
  std::int32_t color;     // COLORREF; above 0xFFFFFF = no colour of its own
  std::int32_t width;     // line thickness; below 1 = none of its own
};

// The engine's description of one formula (2,840 bytes). Texts are GBK.
// The record is packed: read its fields by value (never bind a reference or
// take the address of a field wider than a byte).
struct tag_INDEXINFO {
  std::int16_t number;        // +0 formula number within its group
  std::uint8_t group;         // +2 group 0..3; 6 for a special chart
  char name[14];              // +3
  char desc[50];              // +17
  std::uint8_t typeNo;        // +67 type (GetTypeName)
  std::uint8_t flags;         // +68 ZELTAR_FLAG_*
  std::uint8_t folder;        // +69 id of the folder that holds it (0: none; GetTreeInfo)
  std::uint16_t kindFlags;    // +70 ZELTAR_KIND_*: bit 0 a formula of the built-in library
  std::uint8_t paramCount;    // +72 at most 16
  tag_INDEXPARAM params[16];  // +73
  std::uint8_t lineCount;     // +1353 at most 50
  tag_INDEXLINE lines[50];    // +1354
  std::uint8_t axisFixed;     // +2754 1: the seven axis levels below are used
  std::uint8_t refLineCount;  // +2755 at most 4
  float refLines[4];          // +2756
  float axisLevels[7];        // +2772
  char password[20];          // +2800 enciphered block (see EncodeFormulaPassword); empty = none
#if UINTPTR_MAX == 0xFFFFFFFFu
  std::uint8_t reserved2[4];  // +2820
  const char* paramText;      // +2824
  const char* note;           // +2832 usage note; null when the formula has none
#else
  // 64-bit pointers do not fit the 32-bit slots at 2824 and 2832 in front of
  // the state word, so both sit 4 bytes earlier.
  const char* paramText;      // +2820 parameter description with "Param#n" markers, CR LF lines
  const char* note;           // +2828 usage note; null when the formula has none
#endif
  std::int32_t state;         // +2836 ZELTAR_STATE_*
};
#pragma pack(pop)

// One folder of the formula tree (44 bytes), as GetTreeInfo hands it out.
// Folders of group 0 and group 1 only. A top folder's parent is its group
// number (0 or 1); a nested folder's parent is the id of its folder. Ids are
// 2 .. 255 within a group, so that the group numbers never name a folder;
// formulas name their folder by the id's byte (tag_INDEXINFO::folder).
struct tag_TREEINFO {
  std::int32_t id;            // +0
  std::int32_t parent;        // +4
  char name[36];              // +8 GBK, NUL-terminated
};

static_assert(sizeof(tag_NTime) == 8);
static_assert(sizeof(tag_TREEINFO) == 44 && offsetof(tag_TREEINFO, parent) == 4 && offsetof(tag_TREEINFO, name) == 8);
static_assert(sizeof(calc_bar_record) == 35);
static_assert(offsetof(calc_bar_record, open) == 7 && offsetof(calc_bar_record, close) == 19);
static_assert(offsetof(calc_bar_record, amount) == 23 && offsetof(calc_bar_record, volume) == 27);
static_assert(offsetof(calc_bar_record, advance) == 31 && offsetof(calc_bar_record, decline) == 33);
static_assert(sizeof(tag_INDEXPARAM) == 80 && sizeof(tag_INDEXLINE) == 28);
static_assert(sizeof(tag_INDEXINFO) == 2840);
static_assert(offsetof(tag_INDEXINFO, name) == 3 && offsetof(tag_INDEXINFO, desc) == 17);
static_assert(offsetof(tag_INDEXINFO, typeNo) == 67 && offsetof(tag_INDEXINFO, flags) == 68);
static_assert(offsetof(tag_INDEXINFO, folder) == 69 && offsetof(tag_INDEXINFO, kindFlags) == 70);
static_assert(offsetof(tag_INDEXINFO, paramCount) == 72 && offsetof(tag_INDEXINFO, params) == 73);
static_assert(offsetof(tag_INDEXINFO, params) + offsetof(tag_INDEXPARAM, minValue) == 89);
static_assert(offsetof(tag_INDEXINFO, params) + offsetof(tag_INDEXPARAM, value) == 105);
static_assert(offsetof(tag_INDEXINFO, lineCount) == 1353 && offsetof(tag_INDEXINFO, lines) == 1354);
static_assert(offsetof(tag_INDEXINFO, axisFixed) == 2754 && offsetof(tag_INDEXINFO, refLineCount) == 2755);
static_assert(offsetof(tag_INDEXINFO, refLines) == 2756 && offsetof(tag_INDEXINFO, axisLevels) == 2772);
static_assert(offsetof(tag_INDEXINFO, password) == 2800 && offsetof(tag_INDEXINFO, state) == 2836);

// Groups.
constexpr int ZELTAR_GROUP_INDICATOR = 0;   // technical indicators
constexpr int ZELTAR_GROUP_CONDITION = 1;   // condition formulas: 0/1 per bar in output 0

// The fields of the input bars a formula reads (CalcInterface::BarFieldsRead).
constexpr std::uint32_t ZELTAR_FIELD_TIME = 1u;     // year .. second
constexpr std::uint32_t ZELTAR_FIELD_OPEN = 2u;
constexpr std::uint32_t ZELTAR_FIELD_HIGH = 4u;
constexpr std::uint32_t ZELTAR_FIELD_LOW = 8u;
constexpr std::uint32_t ZELTAR_FIELD_CLOSE = 16u;
constexpr std::uint32_t ZELTAR_FIELD_AMOUNT = 32u;
constexpr std::uint32_t ZELTAR_FIELD_VOLUME = 64u;
constexpr std::uint32_t ZELTAR_FIELD_COUNTS = 128u;  // advance, decline
constexpr std::uint32_t ZELTAR_FIELD_ALL = 255u;
constexpr int ZELTAR_GROUP_SYSTEM = 2;      // trading systems: outputs ENTERLONG, EXITLONG, EXITSHORT, ENTERSHORT
constexpr int ZELTAR_GROUP_COLORK = 3;      // colour K-lines: 0/1 per bar in output 0
constexpr int ZELTAR_GROUP_COUNT = 4;
constexpr int ZELTAR_GROUP_SPECIAL = 6;     // group byte of the special charts (kept in group 0)

// Option bits (+68).
constexpr std::uint8_t ZELTAR_FLAG_MAIN = 0x01;        // main-chart indicator (price scale)
constexpr std::uint8_t ZELTAR_FLAG_SPECIAL = 0x02;     // special chart drawn by the host
constexpr std::uint8_t ZELTAR_FLAG_CANDLES = 0x04;     // the host draws its candles under the lines
constexpr std::uint8_t ZELTAR_FLAG_OHLC = 0x08;        // ... as OHLC bars
constexpr std::uint8_t ZELTAR_FLAG_BARS3 = 0x10;       // ... in bar style 3
constexpr std::uint8_t ZELTAR_FLAG_TRAJECTORY = 0x20;  // output 0 against output 1 as a path
constexpr std::uint8_t ZELTAR_FLAG_PRICEDOTS = 0x40;   // output 0 as dots against the close

// Kind bits (+70).
constexpr std::uint16_t ZELTAR_KIND_SYSTEM = 0x0001;   // a formula of the built-in library (else the user's)

// Folders (GetTreeInfo).
constexpr int ZELTAR_FOLDER_MIN_ID = 2;
constexpr int ZELTAR_FOLDER_MAX_ID = 255;
constexpr int ZELTAR_FOLDER_NAME_BYTES = 35;   // GBK, without the terminating zero
bool ZeltarGroupHasFolders(int group);         // groups 0 and 1

// State bits (+2836).
constexpr std::int32_t ZELTAR_STATE_DELETED = 0x20;
constexpr std::int32_t ZELTAR_STATE_BADCOMPILE = 0x40;
constexpr std::int32_t ZELTAR_STATE_DISABLED = 0x80;
constexpr std::int32_t ZELTAR_STATE_FUTURE = 0x100;

// Drawing types of an output line.
constexpr std::int32_t ZELTAR_LINE_PLAIN = 0;       // line, or a drawing function (code at 6 x count)
constexpr std::int32_t ZELTAR_LINE_VOLSTICK = 1;
constexpr std::int32_t ZELTAR_LINE_COLORSTICK = 2;
constexpr std::int32_t ZELTAR_LINE_STICK = 4;
constexpr std::int32_t ZELTAR_LINE_LINESTICK = 5;
constexpr std::int32_t ZELTAR_LINE_POINTDOT = 6;
constexpr std::int32_t ZELTAR_LINE_CROSSDOT = 7;
constexpr std::int32_t ZELTAR_LINE_CIRCLEDOT = 8;
constexpr std::int32_t ZELTAR_LINE_NODRAW = 255;
constexpr std::int32_t ZELTAR_NO_COLOR = -1;        // 0xFFFFFFFF: the host picks a colour

// Drawing codes at element 6 x count of a plain output that holds planes.
constexpr int ZELTAR_DRAW_KLINE = 1;      // planes 0..3 high, open, low, close
constexpr int ZELTAR_DRAW_STICKLINE = 2;  // 0 cond, 1 price 1, 2 price 2, 3 width, 4 fill mode
constexpr int ZELTAR_DRAW_ICON = 3;       // 0 cond, 1 price, 2 icon number
constexpr int ZELTAR_DRAW_TEXT = 4;       // 0 cond, 1 price, 2 text record number
constexpr int ZELTAR_DRAW_BAND = 5;       // 0 line A, 1 colour 1, 2 line B, 3 colour 2

// The missing value of every series: the float whose four bytes are 0xF8.
constexpr std::uint32_t ZELTAR_MISSING_BITS = 0xF8F8F8F8u;
float ZeltarMissing();
bool IsZeltarMissing(float v);   // compares the bit pattern

// The data callback a host registers (its side is the host's CalcDataIO).
// dataType 0..11 asks for bars of that period as calc_bar_record; count -1 is
// a size query. extra is pointer-sized because some data types pass an address.
using CalcDataIOFunc = std::int32_t (*)(char* code, std::int16_t market, std::int16_t dataType, void* buffer,
                                        std::int16_t count, tag_NTime from, tag_NTime to, std::uint8_t adjust,
                                        std::uintptr_t extra);

// While a data callback writes the bars of an InputDataInfo read on its
// thread, the engine's room for the closes of those bars (null at any other
// time; *room: the floats there). The callback may write there the closes of
// the first k bars it answers, each finite, and tell k with
// ZeltarInputClosesGiven: the engine then takes only the closes of the other
// bars from the records (a pass over the bars saved); the records of the k
// bars may leave their close unset (the formulas read the column).
float* ZeltarInputCloseRoom(int* room);
void ZeltarInputClosesGiven(int k);

// The parameter slot (0..11) that a period code selects: the position of the
// period in the list 1分钟, 5分钟, 15分钟, 30分钟, 60分钟, 日线, 周线, 月线,
// 多分钟, 多日线, 季线, 年线. Codes 7 -> 0, 0..3 -> 1..4, 4 -> 5, 5 -> 6,
// 6 -> 7, 8..11 unchanged; any other code -> 5 (day).
int ZeltarPeriodSlot(int periodCode);

// Writes the 20-byte stored form of a formula password (the first 16 bytes
// enciphered with an un-keyed Blowfish, ECB); an empty password gives 20 zero
// bytes; a first byte of 0 means "no password". Passwords are cut to 14 bytes.
void EncodeFormulaPassword(const std::string& plain, char out[20]);
// The plain password of a stored block ("" for an empty block).
std::string DecodeFormulaPassword(const char block[20]);
// Whether typed (GBK) is the password of a stored block, compared without an
// early exit (the time taken does not depend on where the texts differ).
// An empty block takes only "".
bool CheckFormulaPassword(const char block[20], const std::string& typedGbk);

// A formula as the editor sees it. Texts are UTF-8.
struct ZeltarParam {
  std::string name;
  float minValue = 0, maxValue = 100, step = 1, defValue = 0;
};
struct ZeltarFormula {
  int group = 0;
  std::string name;
  std::string desc;
  int typeNo = 0;
  int flags = 0;                  // option bits
  std::vector<ZeltarParam> params;
  std::vector<float> refLines;    // at most 4
  std::vector<float> axisLevels;  // 0 or 7 values
  std::string note;
  std::string text;               // the formula text
  std::string password;           // plain; "" = not protected (the record holds its GBK bytes enciphered)
  bool disabled = false;
  bool builtin = false;           // a formula of the built-in library (RestoreBuiltins brings it back)
  int folder = 0;                 // id of its folder (groups 0 and 1); 0 = none
};

// A folder as the editor sees it (name UTF-8).
struct ZeltarFolder {
  int id = 0;
  int parent = 0;    // the group number for a top folder, else the parent folder's id
  std::string name;
};

class CalcInterface;
namespace zeltar {
struct FolderTree;
}
// The formula editor dialog, installed by a user-interface library: returns
// non-zero when the formula (or, for group 5 / number -1, the library) changed.
using ZeltarEditorHook = int (*)(CalcInterface* engine, int group, int number, int period);

class CalcInterface {
public:
  CalcInterface();
  virtual ~CalcInterface();
  CalcInterface(const CalcInterface&) = delete;
  CalcInterface& operator=(const CalcInterface&) = delete;

  // The bars of the last input, engine-owned; null when none. Valid until the
  // next input. Read by hosts that scan the bars themselves.
  calc_bar_record* m_pData = nullptr;
  calc_bar_record* GetData() const { return m_pData; }
  int GetDataCount() const { return m_dataCount; }

  // Host limits: stored, with the host's list date as the engine's "today".
  void SetSysLimited(long mode, long reserved, long listDate, long reserved2, const char* user, const char* key);
  // Loads the built-in library and the user's formulas from userPath (the
  // per-user folder). 1 on success; 0 when a path is missing. A user file that
  // cannot be read is set aside (".bad") and the built-ins are used.
  long Init(const char* homePath, const char* userPath, const char* iniPath, const char* extra);
  // Registers the data callback; returns 1.
  long RegisterDataIO(CalcDataIOFunc func);

  // A separate engine for a worker thread: the same formulas (compiled code
  // shared, records copied with their parameter values of this moment), the
  // same list date, and the given data callback (null: this engine's). It
  // has its own input, buffers and evaluation state, never reads or writes
  // this engine afterwards, never writes the formula file, and refuses to
  // add, change or remove formulas (parameter values may be written into
  // its records as into any engine's). Copy it on
  // the thread that owns this engine; use the copy on one thread at a time.
  std::unique_ptr<CalcInterface> CloneForWorker(CalcDataIOFunc io = nullptr) const;

  // Formula types of group 0 (the chooser's folders).
  long GetTypeNum() const;
  const char* GetTypeName(int type) const;   // GBK; "" outside 0 .. GetTypeNum() - 1
  std::string GetTypeNameUtf8(int type) const;

  long GetIndexNum(int group) const;                 // 0 for an unknown group
  // The group's records as one array indexed by formula number; null for an unknown group.
  tag_INDEXINFO* operator[](int group);
  // name is GBK, as the records hold it; ASCII case is ignored.
  long GetIndexNo(int group, const char* name) const;   // -1 when none (deleted ones are skipped)
  // Null when there is no such formula. The record belongs to the engine and
  // stays at its address for the engine's life; hosts may write parameter values into it.
  tag_INDEXINFO* GetIndexInfo(int group, long number);
  tag_INDEXINFO* GetIndexInfo(int group, int number) { return GetIndexInfo(group, (long)number); }
  tag_INDEXINFO* GetIndexInfo(int group, const char* name);
  // The folders of group 0 or 1 as 44-byte tag_TREEINFO records, parents
  // before their children. With a null buffer: their number (count is not
  // read; the host asks with -1). With a buffer: writes at most count
  // records (none for count <= 0) and returns how many it wrote. Other
  // groups have no folders: 0.
  long GetTreeInfo(void* buffer, int group, int count);
  // The folders of a group (UTF-8 names), in GetTreeInfo's order.
  std::vector<ZeltarFolder> GetFolders(int group) const;
  // Adds a folder under parent (the group number for a top folder); its id,
  // or -1 with *error (no folders in that group, unknown parent, bad or
  // duplicate name among its siblings, no free id). Saves the library.
  long AddFolder(int group, int parent, const std::string& nameUtf8, std::string* error);
  // Removes a folder; its formulas and folders move to its parent. 1 on
  // success. Saves the library.
  int RemoveFolder(int group, int id);

  // Copies count bars (null or count <= 0: no bars) and remembers the security
  // for the data words the callback serves. Returns the bar count kept.
  long InputData(const char* code, short market, short period, const calc_bar_record* bars, short count, long, long);
  // Pulls bars through the data callback: count bars (-1: all the host has),
  // or the bars between two times. Returns the bar count (0 without a callback).
  long InputDataInfo(const char* code, short market, short period, short count, unsigned char adjust, std::uintptr_t extra);
  long InputDataInfo(const char* code, short market, short period, tag_NTime from, tag_NTime to, unsigned char adjust,
                     std::uintptr_t extra);

  // A float buffer for n bars: 6 x n + 1 values, all missing. Null for n < 0.
  float* Allocfloat(short n);
  // A buffer of Allocfloat(n) set back to all missing, as Allocfloat would
  // give it, for the next Calc: only what Calc wrote into it is filled again
  // (a host that writes into its buffers itself allocates them anew). Null,
  // and the buffer left as it is, when it is not one of Allocfloat(n)'s.
  float* Reusefloat(float* buffer, short n);
  // Releases a buffer of Allocfloat; null and unknown pointers are ignored.
  void Freefloat(float* buffer);
  // Computes formula (group, number) over the bars of the last input with the
  // parameter values of the input period's slot. outputs holds up to 50
  // buffers (null entries are skipped; buffers that did not come from
  // Allocfloat are not written); for a trading system (group 2) only the
  // first four entries are read, the four signal lines. Returns 0, or -1 for an unknown, deleted,
  // disabled or uncompiled formula or a null outputs array.
  short Calc(int group, long number, float** outputs);
  // The fields of the input bars that Calc of formula (group, number) reads
  // (ZELTAR_FIELD_* bits): a host that fills the bars itself may leave the
  // others unset. All of them for an unknown or uncompiled formula.
  std::uint32_t BarFieldsRead(int group, long number) const;
  // The newest bars that decide the value of a formula's first line on the
  // last bar, with its parameters of the period as Calc takes them: an input
  // of that many newest bars gives that value exactly as the whole history
  // does. -1 when the whole history may count. firstParams (firstCount
  // values) stand in for the first parameters, as a screen's condition sets them.
  int BarsForLastValue(int group, long number, int period, const float* firstParams = nullptr,
                       int firstCount = 0) const;

  // Opens the formula editor (needs a hook); group 5 or number -1 opens the
  // formula manager. Non-zero when something changed; 0 without a hook.
  long PopupDlg(int group, long number = -1, int period = 5);
  static void SetEditorHook(ZeltarEditorHook hook);
  static ZeltarEditorHook GetEditorHook();

  // --- Editing (used by the editor; UI thread) ---
  // 1 and the formula, or 0 when there is none.
  int GetFormula(int group, long number, ZeltarFormula* out) const;
  // Compiles text with the given parameter names; "" when it compiles, else
  // "第L行第C列: message" (line and column from 1).
  std::string CheckFormula(const ZeltarFormula& f) const;
  // Stores a formula: number -1 appends a new one. Returns its number, or -1
  // with *error set (bad or duplicate name, bad parameters, group full).
  // A text that does not compile is stored with state 0x40. Saves the library.
  long SetFormula(int group, long number, const ZeltarFormula& f, std::string* error);
  // Marks a formula deleted (state 0x20); 1 on success. Saves the library.
  int DeleteFormula(int group, long number);
  // Puts the built-in definitions back (group -1: all groups); user formulas
  // stay. Returns 1. Saves the library.
  int RestoreBuiltins(int group);
  // Writes the user's library atomically; 1 on success. 0 when it is not
  // written: no user folder, a library file that could not be read at start
  // (kept as it is), or a failed write (SaveFailed() tells).
  int SaveFormulas();
  // Writes the library when it differs from what was last read or written
  // (formulas changed, parameter values the hosts set in the records). 1 when
  // written or when there is nothing to write, 0 when the write failed (the
  // file keeps its old bytes). The destructor calls it.
  int SaveIfChanged();
  // 1 when the last write of the library failed; the changes live on in
  // memory and go into the file with the next write that succeeds.
  int SaveFailed() const;
  // 1 when the user's library was there at Init but could not be read, or
  // was damaged and could not be moved aside: it is never written this run.
  int LibraryKeptUnwritten() const;
  // Where Init moved a library it could not parse (the path, empty when it
  // did not): the file is kept whole for the user under that name.
  std::string DamagedLibraryMovedTo() const;
  std::string GetLibraryPath() const;

  struct Impl;

private:
  explicit CalcInterface(std::nullptr_t);   // empty, for CloneForWorker
  // The folder tree (null for writing in a worker's copy) and the formulas'
  // folder ids, for the folder code of the engine.
  zeltar::FolderTree* Folders(bool forWriting);
  const zeltar::FolderTree* Folders() const;
  void MoveFormulasOutOf(int group, int id, int to);
  long InputDataInfoImpl(const char* code, short market, short period, short count, tag_NTime from, tag_NTime to,
                         unsigned char adjust, std::uintptr_t extra);
  int m_dataCount = 0;
  std::unique_ptr<Impl> m_impl;
};
