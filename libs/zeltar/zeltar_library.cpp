// The library file: formulas one after the other, each
//   #FORMULA <group> <name>
//   #DESC, #TYPE, #FLAGS, #PARAM <name> <min> <max> <default> [<step>],
//   #REF <values>, #AXIS <7 values>, #NOTE <text>, #PASSWORD <40 hex digits>,
//   #VALUES <parameter> <12 values>, #STATE <bits>, #INFOLDER <folder id>
//   #TEXT
//   |formula line ...
//   #END
// and, between the formulas, the folders: #FOLDER <group> <id> <parent> <name>.
// Texts in #DESC and #NOTE escape "\" as "\\" and line breaks as "\n".
#include "libs/zeltar/zeltar_internal.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string_view>

namespace zeltar {

namespace {

// The backslash itself is doubled so that a text holding a backslash followed by "n" is not read
// back as a line break. Unescape undoes this exactly.
std::string Escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\n') o += "\\n";
    else if (c == '\r') o += "\\r";
    else o += c;
  }
  return o;
}

std::string Unescape(const std::string& s) {
  std::string o;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has no partner and is kept as it stands. An unknown pair gives
    // its second character, so "\t" becomes "t".
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      o += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      o += s[i];
    }
  }
  return o;
}

// An all-blank string moves a up to b and gives an empty result; the b > a test keeps the second
// loop from running below the start.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Succeeds only if the whole string is one finite number: "+1.5" passes, "1.5x" and "" do not. On
// failure *out is left untouched.
bool ParseFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  double v = 0;
  const char* end = nullptr;
  if (!ParseNumber(s.data(), s.data() + s.size(), &v, &end) || end != s.data() + s.size()) return false;
  *out = (float)v;
  return true;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  std::string x;
  while (in >> x) w.push_back(x);
  return w;
}

// The views may point into temporaries such as the result of Escape, which live until the end of
// the statement with the call. Put copies them before that, so it must not store them.
void Put(std::string& o, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts) o.append(p.data(), p.size());
}

// FormatNumber writes the shortest digits that read back as the same float, so numbers survive a
// write and a read unchanged.
std::string FormatFloat(float v) { return FormatNumber(v); }

}  // namespace

// One pass over the lines, with two states: inText for the formula body and cur for the open
// formula. On failure the result is false, *out keeps the entries read so far, and *error, if
// given, tells why.
bool ParseLibrary(const std::string& text, std::vector<LibraryEntry>* out, std::string* error, FolderTree* folders) {
  out->clear();
  FolderTree localFolders;
  // With no tree from the caller a local one is filled, because the folder check at the end needs
  // it either way.
  FolderTree& tree = folders ? *folders : localFolders;
  tree = FolderTree();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  LibraryEntry* cur = nullptr;
  bool inText = false;
  auto fail = [&](const char* why) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "line %d: %s", lineNo, why);
    if (error) *error = buf;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Body lines are not trimmed, so the "\r" of a CRLF file has to go here, or "#END" would not
    // match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inText) {
      // The match is exact. An indented "#END" or one behind a bar is formula text.
      if (line == "#END") {
        inText = false;
        cur = nullptr;
        continue;
      }
      // Just one bar is taken off, so "||A" gives "|A" and the indentation after the bar is kept.
      // A line without a bar is taken whole.
      std::string body = (!line.empty() && line[0] == '|') ? line.substr(1) : line;
      if (!cur->f.text.empty()) cur->f.text += "\n";
      cur->f.text += body;
      continue;
    }
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.rfind("#FORMULA", 0) == 0) {
      std::vector<std::string> w = Words(t.substr(8));
      if (w.size() != 2) return fail("#FORMULA needs a group and a name");
      int g = std::atoi(w[0].c_str());
      // atoi reads "1x" as 1, so the digits are checked as well as the range.
      if (g < 0 || g >= ZELTAR_GROUP_COUNT || w[0].find_first_not_of("0123456789") != std::string::npos)
        return fail("bad group");
      out->emplace_back();
      // Growing the vector may move its entries, so cur is taken anew after each emplace_back and
      // is not kept across one.
      cur = &out->back();
      cur->f.group = g;
      cur->f.name = w[1];
      for (auto& row : cur->values)
        for (float& v : row) v = 0;
      continue;
    }
    // Handled before the test for an open formula, since folders stand between formulas.
    if (t.rfind("#FOLDER ", 0) == 0) {
      std::string why;
      if (!ParseFolderLine(Trim(t.substr(8)), &tree, &why)) return fail(why.c_str());
      continue;
    }
    // The keys below write through cur, so from here on a formula must be open.
    if (!cur) return fail("text outside a formula");
    std::size_t sp = t.find(' ');
    std::string key = t.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : Trim(t.substr(sp + 1));
    std::vector<std::string> w = Words(rest);
    ZeltarFormula& f = cur->f;
    if (key == "#DESC") {
      f.desc = Unescape(rest);
    } else if (key == "#TYPE") {
      f.typeNo = std::atoi(rest.c_str());
    } else if (key == "#FLAGS") {
      f.flags = std::atoi(rest.c_str()) & 0xFF;
    } else if (key == "#PARAM") {
      // The step is optional and keeps the default of ZeltarParam when left out. A seventeenth
      // parameter fails.
      if (w.size() < 4 || w.size() > 5 || f.params.size() >= 16) return fail("bad #PARAM");
      ZeltarParam p;
      p.name = w[0];
      if (!ParseFloat(w[1], &p.minValue) || !ParseFloat(w[2], &p.maxValue) || !ParseFloat(w[3], &p.defValue))
        return fail("bad #PARAM number");
      if (w.size() == 5 && !ParseFloat(w[4], &p.step)) return fail("bad #PARAM step");
      f.params.push_back(p);
    } else if (key == "#REF") {
      for (const std::string& x : w) {
        float v;
        // The limit of four counts across repeated #REF lines of one formula.
        if (!ParseFloat(x, &v) || f.refLines.size() >= 4) return fail("bad #REF");
        f.refLines.push_back(v);
      }
    } else if (key == "#AXIS") {
      if (w.size() != 7) return fail("#AXIS needs 7 values");
      for (const std::string& x : w) {
        float v;
        if (!ParseFloat(x, &v)) return fail("bad #AXIS");
        f.axisLevels.push_back(v);
      }
    } else if (key == "#NOTE") {
      f.note = Unescape(rest);
    } else if (key == "#PASSWORD") {
      if (rest.size() != 40) return fail("bad #PASSWORD");
      char block[20];
      for (int i = 0; i < 20; ++i) {
        unsigned v;
        // Two digits make one byte: for i = 3 the digits at offsets 6 and 7 are read.
        if (std::sscanf(rest.c_str() + 2 * i, "%2x", &v) != 1) return fail("bad #PASSWORD");
        block[i] = (char)v;
      }
      // The cipher works on GBK bytes, so the block is deciphered first and converted afterwards.
      f.password = FromGbk(DecodeFormulaPassword(block));
    } else if (key == "#VALUES") {
      // Thirteen words are the parameter index and its 12 values, hence the s + 1 below.
      if (w.size() != 13) return fail("#VALUES needs a parameter and 12 values");
      int k = std::atoi(w[0].c_str());
      if (k < 0 || k >= 16) return fail("bad #VALUES parameter");
      for (int s = 0; s < 12; ++s)
        if (!ParseFloat(w[(std::size_t)s + 1], &cur->values[k][s])) return fail("bad #VALUES number");
      cur->haveValues[k] = true;
    } else if (key == "#STATE") {
      // Other state bits in the file are dropped, and f.disabled is kept in step with the disabled
      // bit.
      cur->state = std::atoi(rest.c_str()) & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED);
      f.disabled = (cur->state & ZELTAR_STATE_DISABLED) != 0;
    } else if (key == "#INFOLDER") {
      if (!ParseFolderId(rest, &f.folder)) return fail("bad #INFOLDER");
    } else if (key == "#TEXT") {
      // From the next line on, text is taken raw until "#END".
      inText = true;
    } else if (key == "#END") {
      cur = nullptr;
    }
    // Other keys are left for later versions.
  }
  std::string why;
  // This waits for the end of the file because an #INFOLDER line may come before the #FOLDER line
  // it refers to.
  if (!CheckFormulaFolders(tree, *out, &why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

// Writes what ParseLibrary reads. Most empty or zero fields are left out, and the reader's
// defaults stand in for them.
std::string WriteLibrary(const std::vector<LibraryEntry>& entries, const FolderTree* folders) {
  // The leading ";" makes the parser skip this line.
  std::string o = "; kivw formula library (zeltar)\n";
  if (folders) o += WriteFolders(*folders);
  for (const LibraryEntry& e : entries) {
    const ZeltarFormula& f = e.f;
    o += "#FORMULA ";
    o += std::to_string(f.group);
    o += " ";
    o += f.name;
    o += "\n";
    if (!f.desc.empty()) Put(o, {"#DESC ", Escape(f.desc), "\n"});
    o += "#TYPE ";
    o += std::to_string(f.typeNo);
    o += "\n";
    if (f.flags) {
      o += "#FLAGS ";
      o += std::to_string(f.flags);
      o += "\n";
    }
    for (const ZeltarParam& p : f.params)
      Put(o, {"#PARAM ", p.name, " ", FormatFloat(p.minValue), " ", FormatFloat(p.maxValue), " ",
              FormatFloat(p.defValue), " ", FormatFloat(p.step), "\n"});
    if (!f.refLines.empty()) {
      o += "#REF";
      for (float v : f.refLines) Put(o, {" ", FormatFloat(v)});
      o += "\n";
    }
    // The parser refuses any other count, so such a list is not written.
    if (f.axisLevels.size() == 7) {
      o += "#AXIS";
      for (float v : f.axisLevels) Put(o, {" ", FormatFloat(v)});
      o += "\n";
    }
    if (!f.note.empty()) Put(o, {"#NOTE ", Escape(f.note), "\n"});
    if (f.folder) Put(o, {"#INFOLDER ", std::to_string(f.folder), "\n"});
    if (!f.password.empty()) {
      char block[20];
      EncodeFormulaPassword(ToGbk(f.password), block);   // the block holds GBK bytes, as in the record
      char hex[41];
      // Each call writes two digits and a terminator that the next call overwrites; the last one
      // lands in hex[40]. Without the unsigned cast a byte above 7F could be sign-extended and
      // print as "FF".
      for (int i = 0; i < 20; ++i) std::snprintf(hex + 2 * i, 3, "%02X", (unsigned char)block[i]);
      Put(o, {"#PASSWORD ", hex, "\n"});
    }
    // k is the position in f.params, so the #VALUES index depends on the order of the #PARAM
    // lines.
    for (std::size_t k = 0; k < f.params.size() && k < 16; ++k) {
      if (!e.haveValues[k]) continue;
      o += "#VALUES ";
      o += std::to_string(k);
      for (int s = 0; s < 12; ++s) Put(o, {" ", FormatFloat(e.values[k][s])});
      o += "\n";
    }
    if (e.state) {
      o += "#STATE ";
      o += std::to_string(e.state);
      o += "\n";
    }
    o += "#TEXT\n";
    // The bar before each line keeps its indentation and stops a formula line reading "#END" from
    // closing the text.
    std::istringstream in(f.text);
    std::string line;
    while (std::getline(in, line)) Put(o, {"|", line, "\n"});
    o += "#END\n";
  }
  return o;
}

// The array is static, so the pointer stays valid, and the count follows from the array itself.
const char* const* FormulaTypeNames(int* count) {
  static const char* const kNames[] = {"大势型", "超买超卖型", "趋向型", "能量型", "成交量型",
                                       "均线型", "图表型",     "路径型", "停损型", "其他类型"};
  *count = (int)(sizeof kNames / sizeof kNames[0]);
  return kNames;
}

}  // namespace zeltar
