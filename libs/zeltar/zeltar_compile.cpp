// The formula language: lexer and parser. A formula is a list of statements
//   NAME:expr[,attr...];    an output line
//   NAME:=expr;             an intermediate value
//   expr[,attr...];         an output line without a name
// with {comments} and // comments, operators + - * / > >= < <= = <> AND OR,
// data words (CLOSE, VOL ...), the parameters, and the functions of FindFunc.
#include "libs/zeltar/zeltar_internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace zeltar {

namespace {

// Fields after the id are the least and most arguments, whether later bars are used, and the draw
// code. EMA and EXPMA share an id, as do IF and IFF, and FuncById returns the first row for an id,
// so rows sharing one must agree. POLYLINE and DRAWLINE have draw code 0: their result is an
// ordinary series that may be used in further arithmetic.
const FuncInfo kFuncs[] = {
    {"REF", F_REF, 2, 2, false, 0},        {"REFX", F_REFX, 2, 2, true, 0},
    {"MA", F_MA, 2, 2, false, 0},          {"EMA", F_EMA, 2, 2, false, 0},
    {"EXPMA", F_EMA, 2, 2, false, 0},      {"SMA", F_SMA, 3, 3, false, 0},
    {"WMA", F_WMA, 2, 2, false, 0},        {"DMA", F_DMA, 2, 2, false, 0},
    {"HHV", F_HHV, 2, 2, false, 0},        {"LLV", F_LLV, 2, 2, false, 0},
    {"SUM", F_SUM, 2, 2, false, 0},        {"COUNT", F_COUNT, 2, 2, false, 0},
    {"CROSS", F_CROSS, 2, 2, false, 0},    {"IF", F_IF, 3, 3, false, 0},
    {"IFF", F_IF, 3, 3, false, 0},         {"ABS", F_ABS, 1, 1, false, 0},
    {"MAX", F_MAX, 2, 2, false, 0},        {"MIN", F_MIN, 2, 2, false, 0},
    {"STD", F_STD, 2, 2, false, 0},        {"STDP", F_STDP, 2, 2, false, 0},
    {"VAR", F_VAR, 2, 2, false, 0},        {"VARP", F_VARP, 2, 2, false, 0},
    {"AVEDEV", F_AVEDEV, 2, 2, false, 0},  {"SLOPE", F_SLOPE, 2, 2, false, 0},
    {"BARSLAST", F_BARSLAST, 1, 1, false, 0}, {"BARSCOUNT", F_BARSCOUNT, 1, 1, false, 0},
    {"EVERY", F_EVERY, 2, 2, false, 0},    {"EXIST", F_EXIST, 2, 2, false, 0},
    {"FILTER", F_FILTER, 2, 2, false, 0},  {"SAR", F_SAR, 3, 3, false, 0},
    {"BACKSET", F_BACKSET, 2, 2, true, 0}, {"NOT", F_NOT, 1, 1, false, 0},
    {"SQRT", F_SQRT, 1, 1, false, 0},      {"POW", F_POW, 2, 2, false, 0},
    {"LN", F_LN, 1, 1, false, 0},          {"LOG", F_LOG, 1, 1, false, 0},
    {"EXP", F_EXP, 1, 1, false, 0},        {"INTPART", F_INTPART, 1, 1, false, 0},
    {"SIGN", F_SIGN, 1, 1, false, 0},      {"MOD", F_MOD, 2, 2, false, 0},
    {"BETWEEN", F_BETWEEN, 3, 3, false, 0}, {"RANGE", F_RANGE, 3, 3, false, 0},
    {"HHVBARS", F_HHVBARS, 2, 2, false, 0}, {"LLVBARS", F_LLVBARS, 2, 2, false, 0},
    {"LONGCROSS", F_LONGCROSS, 3, 3, false, 0}, {"CONST", F_CONST, 1, 1, false, 0},
    {"DYNAINFO", F_DYNAINFO, 1, 1, false, 0}, {"FINANCE", F_FINANCE, 1, 1, false, 0},
    {"STICKLINE", F_STICKLINE, 5, 5, false, ZELTAR_DRAW_STICKLINE},
    {"DRAWICON", F_DRAWICON, 3, 3, false, ZELTAR_DRAW_ICON},
    {"DRAWTEXT", F_DRAWTEXT, 3, 3, false, ZELTAR_DRAW_TEXT},
    {"DRAWKLINE", F_DRAWKLINE, 4, 4, false, ZELTAR_DRAW_KLINE},
    {"DRAWBAND", F_DRAWBAND, 4, 4, false, ZELTAR_DRAW_BAND},
    {"POLYLINE", F_POLYLINE, 2, 2, true, 0},
    {"DRAWLINE", F_DRAWLINE, 5, 5, true, 0},
};

struct WordEntry {
  const char* name;
  int word;
};
// Several spellings lead to one word, such as C and CLOSE. ParsePrimary looks here after the
// formula's own names and the parameters, so either of those can hide a data word.
const WordEntry kWords[] = {
    {"OPEN", DW_OPEN},       {"O", DW_OPEN},         {"HIGH", DW_HIGH},       {"H", DW_HIGH},
    {"LOW", DW_LOW},         {"L", DW_LOW},          {"CLOSE", DW_CLOSE},     {"C", DW_CLOSE},
    {"VOL", DW_VOL},         {"V", DW_VOL},          {"VOLUME", DW_VOL},      {"AMOUNT", DW_AMOUNT},
    {"AMO", DW_AMOUNT},      {"ADVANCE", DW_ADVANCE}, {"DECLINE", DW_DECLINE}, {"DATE", DW_DATE},
    {"TIME", DW_TIME},       {"YEAR", DW_YEAR},      {"MONTH", DW_MONTH},     {"DAY", DW_DAY},
    {"HOUR", DW_HOUR},       {"MINUTE", DW_MINUTE},  {"WEEKDAY", DW_WEEKDAY}, {"BARPOS", DW_BARPOS},
    {"CURRBARSCOUNT", DW_CURRBARSCOUNT}, {"ISLASTBAR", DW_ISLASTBAR}, {"CAPITAL", DW_CAPITAL},
    {"TOTALCAPITAL", DW_TOTALCAPITAL},   {"PERIOD", DW_PERIOD},       {"TOTALBARSCOUNT", DW_TOTALBARSCOUNT},
};

struct ColorEntry {
  const char* name;
  std::uint32_t color;
};
// Red sits in the lowest byte: COLORORANGE, 0x0080FF, is red FF, green 80, blue 00.
const ColorEntry kColors[] = {
    {"COLORRED", 0x0000FF},    {"COLORGREEN", 0x00FF00},   {"COLORBLUE", 0xFF0000},
    {"COLORWHITE", 0xFFFFFF},  {"COLORBLACK", 0x000000},   {"COLORYELLOW", 0x00FFFF},
    {"COLORMAGENTA", 0xFF00FF}, {"COLORCYAN", 0xFFFF00},   {"COLORGRAY", 0x808080},
    {"COLORLIGRAY", 0xC0C0C0}, {"COLORLIRED", 0x8080FF},   {"COLORLIGREEN", 0x80FF80},
    {"COLORLIBLUE", 0xFF8080}, {"COLORBROWN", 0x004080},   {"COLORORANGE", 0x0080FF},
};

// AND and OR written as words arrive as Ident and are recognised by the parser; AndAnd and OrOr
// stand for the && and || spellings alone. Bad is returned as a successful token, and
// Parser::Advance turns it into an error.
enum class Tok { End, Number, Ident, String, Plus, Minus, Star, Slash, LParen, RParen, Comma, Semi, Colon, Assign,
                 Gt, Ge, Lt, Le, Eq, Ne, AndAnd, OrOr, Bad };

struct Token {
  Tok t = Tok::End;
  std::string text;   // identifier in upper case / string contents / the bad character
  std::string raw;    // identifier as written
  // Set for Number tokens alone; Next leaves an older value in place for the other kinds.
  double num = 0;
  int line = 1, col = 1;
};

// Reads the text through a view, so the string must outlive the lexer and its copies. All state is
// the view, an index and a position, which makes a copy a cheap bookmark: Parser::Run saves one
// and assigns it back to undo a token.
class Lexer {
public:
  explicit Lexer(const std::string& s) : m_s(s) {}
  Lexer(const Lexer&) = default;
  Lexer& operator=(const Lexer&) = default;

  // False (with *err) on an unterminated comment or string.
  bool Next(Token* t, CompileError* err) {
    if (!SkipBlank(err)) return false;
    // Taken after the blanks and comments, so that errors point at the token's first character.
    t->line = m_line;
    t->col = m_col;
    t->text.clear();
    t->raw.clear();
    if (m_i >= m_s.size()) {
      t->t = Tok::End;
      return true;
    }
    unsigned char c = (unsigned char)m_s[m_i];
    // A point starts a number when a digit follows it, so ".5" is a number. A second point ends
    // the number: "1.2.3" is read as 1.2 and .3, and the parser then misses an operator between
    // them.
    if (std::isdigit(c) || (c == '.' && m_i + 1 < m_s.size() && std::isdigit((unsigned char)m_s[m_i + 1]))) {
      // digits [. digits] [E [+-] digits]: one point at most; the exponent
      // only when digits follow, so "2E" stays the number 2 and a name E.
      std::size_t start = m_i;
      auto digitAt = [&](std::size_t k) { return k < m_s.size() && std::isdigit((unsigned char)m_s[k]); };
      while (digitAt(m_i)) Advance();
      if (m_i < m_s.size() && m_s[m_i] == '.') {
        Advance();
        while (digitAt(m_i)) Advance();
      }
      if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
        // Looks ahead with k without moving, because the E may turn out to belong to a name:
        // "2E+A" must still be read as 2, E, + and A.
        std::size_t k = m_i + 1;
        if (k < m_s.size() && (m_s[k] == '+' || m_s[k] == '-')) ++k;
        if (digitAt(k)) {
          while (m_i < k) Advance();
          while (digitAt(m_i)) Advance();
        }
      }
      t->t = Tok::Number;
      t->raw = std::string(m_s.substr(start, m_i - start));
      double v = 0;
      // The limit is that of float although the value is held as double, since constants are
      // stored in the nodes as float. "1E39" is refused here instead of turning into an infinity
      // there.
      if (!ParseNumber(t->raw.data(), t->raw.data() + t->raw.size(), &v, nullptr) ||
          std::fabs(v) > std::numeric_limits<float>::max()) {
        err->line = t->line;
        err->column = t->col;
        err->message = "数值超出范围: " + t->raw;
        return false;
      }
      t->num = v;
      return true;
    }
    // Bytes from 0x80 up are parts of UTF-8 characters and count as letters, which allows Chinese
    // names. A digit may follow but not begin a name.
    if (std::isalpha(c) || c == '_' || c >= 0x80) {
      std::size_t start = m_i;
      while (m_i < m_s.size()) {
        unsigned char d = (unsigned char)m_s[m_i];
        if (!(std::isalnum(d) || d == '_' || d >= 0x80)) break;
        // Full-width punctuation of the Chinese input methods ends a name: "；" "，" "（" "）" "：".
        if (d >= 0x80 && IsFullWidthPunct(m_i)) break;
        Advance();
      }
      if (m_i == start) {   // a full-width punctuation mark on its own
        return Punct(t);
      }
      t->t = Tok::Ident;
      t->raw = std::string(m_s.substr(start, m_i - start));
      // Names are looked up by the upper-case text, while raw keeps the spelling for messages,
      // output names and the comparison with parameters.
      t->text = UpperAscii(t->raw);
      return true;
    }
    if (c == '\'' || c == '"') {
      char q = (char)c;
      Advance();
      std::size_t start = m_i;
      while (m_i < m_s.size() && m_s[m_i] != q && m_s[m_i] != '\n') Advance();
      // There are no escapes: a string runs to the next quote of the same kind and may not cross a
      // line end. The error gives the place of the opening quote, as the end has no useful
      // position.
      if (m_i >= m_s.size() || m_s[m_i] != q) {
        err->line = t->line;
        err->column = t->col;
        err->message = "字符串没有结束";
        return false;
      }
      t->t = Tok::String;
      t->text = std::string(m_s.substr(start, m_i - start));
      Advance();
      return true;
    }
    return Punct(t);
  }

private:
  // Must list the same marks as Punct: one missing here would be swallowed into a name, and one
  // missing there would come out as a Bad byte. The compare shortens itself near the end of the
  // text, so a cut-off tail simply does not match; i itself must not lie beyond the end.
  bool IsFullWidthPunct(std::size_t i) const {
    static const char* const kMarks[] = {"；", "，", "（", "）", "：", "＝"};
    for (const char* m : kMarks)
      if (m_s.compare(i, 3, m) == 0) return true;
    return false;
  }

  bool Punct(Token* t) {
    // Full-width forms count as their ASCII marks.
    static const struct { const char* mark; char ascii; } kWide[] = {
        {"；", ';'}, {"，", ','}, {"（", '('}, {"）", ')'}, {"：", ':'}, {"＝", '='}};
    for (auto& w : kWide) {
      if (m_s.compare(m_i, 3, w.mark) == 0) {
        // Moved by hand instead of by Advance: the mark is three bytes long but one column wide.
        m_i += 3;
        m_col++;
        return Single(t, w.ascii);
      }
    }
    char c = m_s[m_i];
    // Past the end d is 0, which matches none of the pairs below.
    char d = m_i + 1 < m_s.size() ? m_s[m_i + 1] : 0;
    auto two = [&](Tok k) {
      Advance();
      Advance();
      t->t = k;
      return true;
    };
    // The pairs are tried before the single characters; otherwise ":=" would split into Colon and
    // Eq, and an intermediate value would look like an output line.
    if (c == ':' && d == '=') return two(Tok::Assign);
    if (c == '>' && d == '=') return two(Tok::Ge);
    if (c == '<' && d == '=') return two(Tok::Le);
    if (c == '<' && d == '>') return two(Tok::Ne);
    if (c == '!' && d == '=') return two(Tok::Ne);
    if (c == '=' && d == '=') return two(Tok::Eq);
    if (c == '&' && d == '&') return two(Tok::AndAnd);
    if (c == '|' && d == '|') return two(Tok::OrOr);
    Advance();
    return Single(t, c);
  }

  // Expects the character to be consumed already. A lone "!", "&" or "|" has no case and ends up
  // as Bad, like a stray "}".
  bool Single(Token* t, char c) {
    switch (c) {
      case '+': t->t = Tok::Plus; break;
      case '-': t->t = Tok::Minus; break;
      case '*': t->t = Tok::Star; break;
      case '/': t->t = Tok::Slash; break;
      case '(': t->t = Tok::LParen; break;
      case ')': t->t = Tok::RParen; break;
      case ',': t->t = Tok::Comma; break;
      case ';': t->t = Tok::Semi; break;
      case ':': t->t = Tok::Colon; break;
      case '>': t->t = Tok::Gt; break;
      case '<': t->t = Tok::Lt; break;
      case '=': t->t = Tok::Eq; break;
      default:
        t->t = Tok::Bad;
        t->text = std::string(1, c);
        break;
    }
    return true;
  }

  void Advance() {
    // Index and column part ways here: a three-byte character adds 3 to m_i but 1 to m_col.
    unsigned char c = (unsigned char)m_s[m_i++];
    if (c == '\n') {
      m_line++;
      m_col = 1;
    } else if ((c & 0xC0) != 0x80) {   // count characters, not UTF-8 continuation bytes
      m_col++;
    }
  }

  bool SkipBlank(CompileError* err) {
    // Goes round again after each comment, since blanks or another comment may follow it.
    for (;;) {
      while (m_i < m_s.size()) {
        unsigned char c = (unsigned char)m_s[m_i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
          Advance();
        } else if (m_s.compare(m_i, 3, "\xE3\x80\x80") == 0) {   // full-width blank
          m_i += 3;
          m_col++;
        } else {
          break;
        }
      }
      if (m_i >= m_s.size()) return true;
      if (m_s[m_i] == '{') {
        // Kept from before the scan, which runs to the end of the text when the brace is never
        // closed. Comments do not nest: "{a{b}" ends at the first closing brace.
        int line = m_line, col = m_col;
        while (m_i < m_s.size() && m_s[m_i] != '}') Advance();
        if (m_i >= m_s.size()) {
          err->line = line;
          err->column = col;
          err->message = "注释没有结束(缺少})";
          return false;
        }
        Advance();
        continue;
      }
      if (m_s[m_i] == '/' && m_i + 1 < m_s.size() && m_s[m_i + 1] == '/') {
        while (m_i < m_s.size() && m_s[m_i] != '\n') Advance();
        continue;
      }
      return true;
    }
  }

  std::string_view m_s;
  std::size_t m_i = 0;
  int m_line = 1, m_col = 1;
};

// The order is the order of the slots: Run puts a trading system's first four outputs in just this
// sequence.
const char* const kSystemOutputs[4] = {"ENTERLONG", "EXITLONG", "EXITSHORT", "ENTERSHORT"};

// Recursive descent, one method per level from OR (loosest) through AND, comparison, sum and
// product to sign and primary. Each expects m_tok to hold its first token and, on success, leaves
// it on the first token after the expression, with *out the index of the result's node. A node is
// added after its operands, so arguments have lower indices; Evaluate relies on this to work in a
// single pass over the nodes.
class Parser {
public:
  Parser(const std::string& text, const std::vector<std::string>& params, int group, Program* prog, CompileError* err)
      : m_lex(text), m_params(params), m_group(group), m_prog(prog), m_err(err) {}

  bool Run() {
    if (!Advance()) return false;
    std::vector<OutputDef> systemSlots(4);
    bool haveSlot[4] = {};
    std::vector<OutputDef> outputs;
    while (m_tok.t != Tok::End) {
      if (m_tok.t == Tok::Semi) {
        if (!Advance()) return false;
        continue;
      }
      std::string name, rawName;
      bool intermediate = false;
      int stmtLine = m_tok.line, stmtCol = m_tok.col;
      if (m_tok.t == Tok::Ident) {
        // Whether a leading name is a label or the start of an expression shows in the token after
        // it. Token and lexer position are saved and restored as a pair; putting back just one
        // would lose or repeat a token.
        Token save = m_tok;
        Lexer lexSave = m_lex;
        if (!Advance()) return false;
        if (m_tok.t == Tok::Colon || m_tok.t == Tok::Assign) {
          intermediate = m_tok.t == Tok::Assign;
          name = save.text;
          rawName = save.raw;
          if (!Advance()) return false;
        } else {
          m_tok = save;   // an expression statement that starts with a name
          m_lex = lexSave;
        }
      }
      // Names are compared in upper case, so "ma1" and "MA1" clash. Tested before the expression
      // is parsed, so this error comes ahead of those in the expression.
      if (!name.empty() && m_vars.count(name)) return Fail(stmtLine, stmtCol, "重复定义: " + rawName);
      int node;
      if (!ParseExpr(&node)) return false;
      OutputDef out;
      out.node = node;
      out.name = rawName;
      // Commas between arguments were already consumed by ParseCall, so one found here begins an
      // attribute.
      while (m_tok.t == Tok::Comma) {
        if (!Advance()) return false;
        if (m_tok.t != Tok::Ident) return Fail(m_tok.line, m_tok.col, "逗号后应为画线属性");
        if (intermediate) return Fail(m_tok.line, m_tok.col, "中间变量不能带画线属性");
        if (!ApplyAttribute(m_tok.text, &out)) return Fail(m_tok.line, m_tok.col, "未知的画线属性: " + m_tok.raw);
        if (!Advance()) return false;
      }
      if (m_tok.t != Tok::Semi && m_tok.t != Tok::End) return Fail(m_tok.line, m_tok.col, "缺少分号或运算符");
      // Recorded after the expression is parsed, so a name is not yet visible in its own
      // definition: in "C:=C*2;" the right-hand C is still the close, and later statements see the
      // doubled value. Draw results are recorded too, which lets ParsePrimary refuse their use
      // with a fitting message.
      if (!name.empty()) m_vars[name] = node;
      if (intermediate) {
        if (IsDraw(node)) return Fail(stmtLine, stmtCol, "画线函数不能赋给中间变量");
        continue;
      }
      // Measured in GBK, where a Chinese character takes two bytes: seven of them fit (14 bytes),
      // eight do not (16). Intermediate values have left the loop body by now and have no limit.
      if (ToGbk(out.name).size() > 15) return Fail(stmtLine, stmtCol, "输出线名太长(最多15字节)");
      if (m_group == ZELTAR_GROUP_SYSTEM) {
        int slot = -1;
        for (int k = 0; k < 4; ++k)
          if (name == kSystemOutputs[k]) slot = k;
        if (slot >= 0) {
          // The fixed spelling replaces the one typed, so "enterlong" is put out as ENTERLONG.
          // Attributes given on the line are kept.
          out.name = kSystemOutputs[slot];
          systemSlots[slot] = out;
          haveSlot[slot] = true;
          continue;
        }
      }
      outputs.push_back(out);
    }
    if (m_group == ZELTAR_GROUP_SYSTEM) {
      bool any = haveSlot[0] || haveSlot[1] || haveSlot[2] || haveSlot[3];
      if (!any) return Fail(1, 1, "交易系统至少要有ENTERLONG、EXITLONG、EXITSHORT或ENTERSHORT之一");
      // Slots without a statement become the constant 0. A system with ENTERLONG and one further
      // line X thus has five outputs: ENTERLONG, three zero lines, then X. All four slots count
      // towards the limit of 50 below.
      for (int k = 0; k < 4; ++k) {
        if (!haveSlot[k]) {
          systemSlots[k].name = kSystemOutputs[k];
          systemSlots[k].node = AddConst(0);
        }
      }
      outputs.insert(outputs.begin(), systemSlots.begin(), systemSlots.end());
    }
    if (outputs.empty()) return Fail(1, 1, "公式没有输出线");
    if (outputs.size() > 50) return Fail(1, 1, "输出线太多(最多50条)");
    m_prog->outputs = std::move(outputs);
    return true;
  }

private:
  bool Fail(int line, int col, const std::string& msg) {
    m_err->line = line;
    m_err->column = col;
    m_err->message = msg;
    return false;
  }

  bool Advance() {
    if (!m_lex.Next(&m_tok, m_err)) return false;
    if (m_tok.t == Tok::Bad) return Fail(m_tok.line, m_tok.col, "无法识别的字符: " + m_tok.text);
    return true;
  }

  bool IsDraw(int node) const {
    const Node& n = m_prog->nodes[node];
    return n.op == Op::Func && FuncById((FuncId)n.index).drawCode != 0;
  }

  // Returns an index and not a pointer, because push_back may move the nodes; a reference to a
  // node must not be held across a call.
  int Add(const Node& n) {
    if (IsDrawNode(n)) m_prog->drawNodes++;
    m_prog->nodes.push_back(n);
    return (int)m_prog->nodes.size() - 1;
  }
  static bool IsDrawNode(const Node& n) { return n.op == Op::Func && FuncById((FuncId)n.index).drawCode != 0; }

  int AddConst(float v) {
    Node n;
    n.op = Op::Const;
    n.value = v;
    return Add(n);
  }

  bool Operand(int node, int line, int col) {
    if (node >= 0 && IsDraw(node)) return Fail(line, col, "画线函数不能参与运算");
    return true;
  }

  // Takes a and b by value and writes *out last, so callers can pass *out as left operand and as
  // result. That makes their loops group from the left: A-B-C becomes (A-B)-C. A draw result on
  // either side is an error at the operator's position.
  bool Binary(Op op, int a, int b, int line, int col, int* out) {
    if (!Operand(a, line, col) || !Operand(b, line, col)) return false;
    Node n;
    n.op = op;
    n.args[0] = a;
    n.args[1] = b;
    n.argCount = 2;
    n.line = line;
    n.column = col;
    *out = Add(n);
    return true;
  }

  bool ParseExpr(int* out) { return ParseOr(out); }

  bool ParseOr(int* out) {
    if (!ParseAnd(out)) return false;
    while (m_tok.t == Tok::OrOr || (m_tok.t == Tok::Ident && m_tok.text == "OR")) {
      int line = m_tok.line, col = m_tok.col;
      if (!Advance()) return false;
      int rhs;
      if (!ParseAnd(&rhs) || !Binary(Op::Or, *out, rhs, line, col, out)) return false;
    }
    return true;
  }

  bool ParseAnd(int* out) {
    if (!ParseCmp(out)) return false;
    while (m_tok.t == Tok::AndAnd || (m_tok.t == Tok::Ident && m_tok.text == "AND")) {
      int line = m_tok.line, col = m_tok.col;
      if (!Advance()) return false;
      int rhs;
      if (!ParseCmp(&rhs) || !Binary(Op::And, *out, rhs, line, col, out)) return false;
    }
    return true;
  }

  // All six comparisons share one level and group from the left: "A>B>C" compares the 1 or 0 of
  // A>B with C.
  bool ParseCmp(int* out) {
    if (!ParseAdd(out)) return false;
    for (;;) {
      Op op;
      switch (m_tok.t) {
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Ge: op = Op::Ge; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Eq: op = Op::Eq; break;
        case Tok::Ne: op = Op::Ne; break;
        default: return true;
      }
      int line = m_tok.line, col = m_tok.col;
      if (!Advance()) return false;
      int rhs;
      if (!ParseAdd(&rhs) || !Binary(op, *out, rhs, line, col, out)) return false;
    }
  }

  bool ParseAdd(int* out) {
    if (!ParseMul(out)) return false;
    while (m_tok.t == Tok::Plus || m_tok.t == Tok::Minus) {
      Op op = m_tok.t == Tok::Plus ? Op::Add : Op::Sub;
      int line = m_tok.line, col = m_tok.col;
      if (!Advance()) return false;
      int rhs;
      if (!ParseMul(&rhs) || !Binary(op, *out, rhs, line, col, out)) return false;
    }
    return true;
  }

  bool ParseMul(int* out) {
    if (!ParseUnary(out)) return false;
    while (m_tok.t == Tok::Star || m_tok.t == Tok::Slash) {
      Op op = m_tok.t == Tok::Star ? Op::Mul : Op::Div;
      int line = m_tok.line, col = m_tok.col;
      if (!Advance()) return false;
      int rhs;
      if (!ParseUnary(&rhs) || !Binary(op, *out, rhs, line, col, out)) return false;
    }
    return true;
  }

  // Binds tighter than * and /, so "-A*B" is (-A)*B. ParseMul calls it for its right side too,
  // which allows "2*-A".
  bool ParseUnary(int* out) {
    if (m_tok.t == Tok::Minus || m_tok.t == Tok::Plus) {
      bool neg = m_tok.t == Tok::Minus;
      int line = m_tok.line, col = m_tok.col;
      if (!Advance()) return false;
      int a;
      if (!ParseUnary(&a) || !Operand(a, line, col)) return false;
      if (!neg) {
        *out = a;
        return true;
      }
      if (m_prog->nodes[a].op == Op::Const) {   // fold "-5"
        m_prog->nodes[a].value = -m_prog->nodes[a].value;
        *out = a;
        return true;
      }
      Node n;
      n.op = Op::Neg;
      n.args[0] = a;
      n.argCount = 1;
      *out = Add(n);
      return true;
    }
    return ParsePrimary(out);
  }

  bool ParsePrimary(int* out) {
    // A copy, because Advance overwrites m_tok while the name is still needed for lookups and
    // messages.
    Token t = m_tok;
    switch (t.t) {
      case Tok::Number:
        if (!Advance()) return false;
        *out = AddConst((float)t.num);
        return true;
      case Tok::LParen: {
        if (!Advance() || !ParseExpr(out)) return false;
        if (m_tok.t != Tok::RParen) return Fail(m_tok.line, m_tok.col, "缺少右括号");
        return Advance();
      }
      case Tok::String:
        return Fail(t.line, t.col, "这里不能用字符串");
      case Tok::Ident:
        break;
      case Tok::End:
        return Fail(t.line, t.col, "公式不完整");
      default:
        return Fail(t.line, t.col, "这里应为数值、名称或函数");
    }
    if (!Advance()) return false;
    // A name before "(" is taken as a function without looking at the variables, so a line called
    // MA does not get in the way of MA(C,5).
    if (m_tok.t == Tok::LParen) return ParseCall(t, out);
    // Names resolve in a fixed order: earlier statements, parameters, data words, colours. A
    // variable yields the node it was defined with instead of a copy, so its series is computed
    // once however often it is used.
    auto v = m_vars.find(t.text);
    if (v != m_vars.end()) {
      if (IsDraw(v->second)) return Fail(t.line, t.col, "画线函数的输出不能参与运算");
      *out = v->second;
      return true;
    }
    for (std::size_t k = 0; k < m_params.size(); ++k) {
      if (EqualNoCase(m_params[k], t.raw)) {
        Node n;
        // The position is stored and not a value, so one compiled program can be evaluated with
        // different parameter values.
        n.op = Op::Param;
        n.index = (int)k;
        *out = Add(n);
        return true;
      }
    }
    int word;
    if (FindDataWord(t.text, &word)) {
      Node n;
      n.op = Op::Data;
      n.index = word;
      *out = Add(n);
      return true;
    }
    std::uint32_t color;
    if (FindColorWord(t.text, &color)) {
      *out = AddConst((float)color);
      return true;
    }
    // The table is consulted just to tell a function without brackets from an unknown name.
    if (FindFunc(t.text)) return Fail(t.line, t.col, "函数 " + t.raw + " 后面缺少括号");
    return Fail(t.line, t.col, "未定义的名称: " + t.raw);
  }

  bool ParseCall(const Token& name, int* out) {
    const FuncInfo* f = FindFunc(name.text);
    if (!f) return Fail(name.line, name.col, "未知的函数: " + name.raw);
    if (!Advance()) return false;   // '('
    Node n;
    n.op = Op::Func;
    n.index = f->id;
    n.line = name.line;
    n.column = name.col;
    if (m_tok.t != Tok::RParen) {
      for (;;) {
        int line = m_tok.line, col = m_tok.col;
        int a;
        if (!ParseExpr(&a) || !Operand(a, line, col)) return false;
        // Tested before the store, so a seventh argument never reaches n.args. The exact count is
        // checked after the closing bracket.
        if (n.argCount >= 6) return Fail(line, col, "函数 " + name.raw + " 的参数太多");
        n.args[n.argCount++] = a;
        if (m_tok.t == Tok::Comma) {
          if (!Advance()) return false;
          continue;
        }
        break;
      }
    }
    if (m_tok.t != Tok::RParen) return Fail(m_tok.line, m_tok.col, "缺少右括号");
    if (n.argCount < f->minArgs || n.argCount > f->maxArgs) {
      char buf[96];
      // Naming the least count is enough, as the least and most are equal in each row of kFuncs.
      std::snprintf(buf, sizeof buf, " 需要%d个参数", f->minArgs);
      return Fail(name.line, name.col, "函数 " + name.raw + buf);
    }
    // Evaluate reads the item number straight from the argument's node, so it must be a literal or
    // a name defined as one; a parameter is refused. Comes after the count check, which ensures
    // that args[0] exists.
    if ((f->id == F_DYNAINFO || f->id == F_FINANCE) && m_prog->nodes[n.args[0]].op != Op::Const)
      return Fail(name.line, name.col, "函数 " + name.raw + " 的参数必须是常数");
    if (!Advance()) return false;
    // Marks the whole program, even when the call feeds no output; LastBarLookBack then gives no
    // bound for any of its nodes.
    if (f->future) m_prog->usesFuture = true;
    *out = Add(n);
    return true;
  }

  // Sets one field per attribute: line type, width or colour. Different kinds therefore combine,
  // and a later one of the same kind replaces the earlier.
  static bool ApplyAttribute(const std::string& a, OutputDef* out) {
    struct { const char* name; std::int32_t type; } kTypes[] = {
        {"COLORSTICK", ZELTAR_LINE_COLORSTICK}, {"STICK", ZELTAR_LINE_STICK},
        {"VOLSTICK", ZELTAR_LINE_VOLSTICK},     {"LINESTICK", ZELTAR_LINE_LINESTICK},
        {"POINTDOT", ZELTAR_LINE_POINTDOT},     {"CROSSDOT", ZELTAR_LINE_CROSSDOT},
        {"CIRCLEDOT", ZELTAR_LINE_CIRCLEDOT},   {"NODRAW", ZELTAR_LINE_NODRAW},
    };
    for (auto& t : kTypes) {
      if (a == t.name) {
        out->type = t.type;
        return true;
      }
    }
    // Exactly one digit: LINETHICK3 gives width 3, while LINETHICK10 is too long, is no colour
    // either, and is reported as unknown.
    if (a.size() == 10 && a.compare(0, 9, "LINETHICK") == 0 && std::isdigit((unsigned char)a[9])) {
      out->width = a[9] - '0';
      return true;
    }
    std::uint32_t color;
    if (FindColorWord(a, &color)) {
      out->color = (std::int32_t)color;
      return true;
    }
    return false;
  }

  Lexer m_lex;
  Token m_tok;
  const std::vector<std::string>& m_params;
  int m_group;
  Program* m_prog;
  CompileError* m_err;
  std::map<std::string, int> m_vars;
};

}  // namespace

// The name must already be in upper case. The pointer leads into the static table and is not to be
// freed.
const FuncInfo* FindFunc(const std::string& upperName) {
  for (const FuncInfo& f : kFuncs)
    if (upperName == f.name) return &f;
  return nullptr;
}

const FuncInfo& FuncById(FuncId id) {
  for (const FuncInfo& f : kFuncs)
    if (f.id == id) return f;
  // An id without a row gets the row of REF, whose draw code 0 makes callers treat the node as an
  // ordinary one.
  return kFuncs[0];
}

// Leaves *word untouched when the name is unknown.
bool FindDataWord(const std::string& upperName, int* word) {
  for (const WordEntry& w : kWords) {
    if (upperName == w.name) {
      *word = w.word;
      return true;
    }
  }
  return false;
}

bool FindColorWord(const std::string& upperName, std::uint32_t* color) {
  for (const ColorEntry& c : kColors) {
    if (upperName == c.name) {
      *color = c.color;
      return true;
    }
  }
  // COLORxxxxxx: six hex digits in the order BBGGRR, as the COLORREF value reads.
  if (upperName.size() == 11 && upperName.compare(0, 5, "COLOR") == 0) {
    std::uint32_t v = 0;
    for (std::size_t i = 5; i < 11; ++i) {
      char c = upperName[i];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      // Six digits fill 24 bits, so nothing overflows. COLOR0000FF gives 0x0000FF, the same red as
      // COLORRED.
      v = v * 16 + (std::uint32_t)d;
    }
    *color = v;
    return true;
  }
  return false;
}

std::string CompileError::Text() const {
  // Large enough for any two int values: the text takes at most 37 bytes in UTF-8, its terminating
  // zero included.
  char buf[48];
  std::snprintf(buf, sizeof buf, "第%d行第%d列: ", line, column);
  return buf + message;
}

// Text and parameter names need to live just for the call, as the program keeps indices and its
// own strings. On failure *out is an empty program and *err, if given, holds the first error; on
// success *err is not cleared.
bool Compile(const std::string& text, const std::vector<std::string>& paramNames, int group, Program* out,
             CompileError* err) {
  *out = Program();
  CompileError local;
  // Gives the parser a place to write, so that it need not test for null.
  if (!err) err = &local;
  Parser p(text, paramNames, group, out, err);
  if (!p.Run()) {
    *out = Program();
    return false;
  }
  return true;
}

}  // namespace zeltar
