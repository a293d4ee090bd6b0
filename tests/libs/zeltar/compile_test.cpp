// The formula language: output lines and their attributes, error texts with
// line and column, and malformed texts that must never crash the engine.
#include "tests/libs/zeltar/zeltar_test_util.h"

namespace {

// Builds a formula named T with one parameter N, so formula texts can use N without declaring it.
// A test that sets several formulas on one engine gives the later ones another name, and group
// matches the first argument passed to SetFormula.
ZeltarFormula Text(const std::string& t, int group = 0) {
  ZeltarFormula f;
  f.group = group;
  f.name = "T";
  f.text = t;
  f.params.push_back({"N", 1, 100, 1, 5});
  return f;
}

TEST(ZeltarCompile, OutputLinesAndAttributes) {
  CalcInterface e;
  std::string err;
  // Ten outputs are expected: A, B2 to B8 and the two unnamed expressions at the end. B is
  // assigned with := and so gives no line of its own.
  ZeltarFormula f = Text(
      "{an indicator} A:MA(C,N),COLORRED,LINETHICK3;\n"
      "B:=A*2; // an intermediate\n"
      "B2:B,STICK; B3:B,VOLSTICK; B4:B,LINESTICK; B5:B,POINTDOT; B6:B,CROSSDOT; B7:B,CIRCLEDOT;\n"
      "B8:B,NODRAW,COLOR00FF00; C-B,COLORSTICK;\n"
      "STICKLINE(C>O,C,O,1,0),COLORBLUE;");
  long no = e.SetFormula(0, -1, f, &err);
  ASSERT_GE(no, 0);
  ASSERT_TRUE(err.empty()) << err;
  const tag_INDEXINFO* r = e.GetIndexInfo(0, no);
  // A color of -1 stands for a line without a color attribute, and width is 1 unless LINETHICK
  // says otherwise. Red is the low byte: COLORRED gives 0x0000FF and COLORBLUE 0xFF0000.
  struct Line {
    const char* name;
    int type, color, width;
  } want[] = {{"A", 0, 0x0000FF, 3},  {"B2", 4, -1, 1}, {"B3", 1, -1, 1},        {"B4", 5, -1, 1},
              {"B5", 6, -1, 1},       {"B6", 7, -1, 1}, {"B7", 8, -1, 1},        {"B8", 255, 0x00FF00, 1},
              {"", 2, -1, 1},         {"", 0, 0xFF0000, 1}};
  // Must stop the test on a mismatch, because the loop below indexes lines by the size of want.
  // The unary plus makes a temporary value, so the macro does not bind a reference to the struct
  // member.
  ASSERT_EQ(+r->lineCount, sizeof want / sizeof want[0]);
  for (std::size_t k = 0; k < sizeof want / sizeof want[0]; ++k) {
    EXPECT_STREQ(r->lines[k].name, want[k].name) << k;
    EXPECT_EQ(+r->lines[k].type, want[k].type) << k;
    EXPECT_EQ(+r->lines[k].color, want[k].color) << k;
    EXPECT_EQ(+r->lines[k].width, want[k].width) << k;
  }
}

TEST(ZeltarCompile, TradingSystemsHaveFourSignalLines) {
  CalcInterface e;
  std::string err;
  // The text names EXITLONG before ENTERLONG and has no short signals. The result still has all
  // four lines in a fixed order, so a signal's index does not depend on the text.
  long no = e.SetFormula(2, -1, Text("EXITLONG:CROSS(MA(C,N),C);ENTERLONG:CROSS(C,MA(C,N));", 2), &err);
  ASSERT_GE(no, 0);
  ASSERT_TRUE(err.empty()) << err;
  const tag_INDEXINFO* r = e.GetIndexInfo(2, no);
  ASSERT_EQ(+r->lineCount, 4);
  EXPECT_STREQ(r->lines[0].name, "ENTERLONG");
  EXPECT_STREQ(r->lines[1].name, "EXITLONG");
  EXPECT_STREQ(r->lines[2].name, "EXITSHORT");
  EXPECT_STREQ(r->lines[3].name, "ENTERSHORT");
  ZeltarFormula none = Text("X:C>O;", 2);   // no signal at all
  none.name = "T2";
  // A formula that fails to compile still gets a number of 0 or more; the failure shows only in
  // err. As err was empty before this call, the message must come from it.
  EXPECT_GE(e.SetFormula(2, -1, none, &err), 0);
  EXPECT_FALSE(err.empty());
}

TEST(ZeltarCompile, FutureFunctionsMarkTheFormula) {
  CalcInterface e;
  std::string err;
  long a = e.SetFormula(0, -1, Text("X:BACKSET(C>O,2);"), &err);
  // The mask tests one bit and ignores other state bits. The REF case at the end is stricter and
  // wants the whole state to be 0.
  EXPECT_EQ(e.GetIndexInfo(0, a)->state & ZELTAR_STATE_FUTURE, ZELTAR_STATE_FUTURE);
  ZeltarFormula g = Text("X:REFX(C,1);");
  g.name = "T2";
  long b = e.SetFormula(0, -1, g, &err);
  EXPECT_EQ(e.GetIndexInfo(0, b)->state & ZELTAR_STATE_FUTURE, ZELTAR_STATE_FUTURE);
  g.name = "T3";
  g.text = "X:REF(C,1);";
  long c = e.SetFormula(0, -1, g, &err);
  EXPECT_EQ(e.GetIndexInfo(0, c)->state, 0);
}

TEST(ZeltarCompile, ErrorsNameLineAndColumn) {
  CalcInterface e;
  // Lines and columns count from 1, and spaces count too. In "X:MA(C,N;" the semicolon, found
  // where the bracket should close, is character 9. A wrong argument count is reported at the
  // function name, an unclosed comment at its opening brace. In the last row 未知 is at column 7 by
  // characters, though it would be 13 by UTF-8 bytes.
  struct Bad {
    const char* text;
    const char* where;   // "第L行第C列"
    const char* what;    // part of the message
  } cases[] = {
      {"X:MA(C,N;", "第1行第9列", "右括号"},
      {"X:C+;", "第1行第5列", ""},
      {"A:C;\nB:FOO+1;", "第2行第3列", "FOO"},
      {"A:C;\n  B:NOSUCH(C);", "第2行第5列", "NOSUCH"},
      {"A:MA(C);", "第1行第3列", "MA"},
      {"A:C,BOGUS;", "第1行第5列", "BOGUS"},
      {"A:C;A:O;", "第1行第5列", "A"},
      {"{never closed A:C;", "第1行第1列", "}"},
      {"A:'text';", "第1行第3列", ""},
      {"A:C $ 2;", "第1行第5列", "$"},
      {"A:C O;", "第1行第5列", ""},
      {"", "第1行第1列", ""},
      {"X:=C;", "第1行第1列", ""},   // nothing to show
      {"A:STICKLINE(C>O,C,O,1,0)+1;", "第1行第25列", ""},
      {"A:=DRAWICON(C>O,C,1);", "第1行第1列", ""},
      {"A:DYNAINFO(N);", "第1行第3列", "DYNAINFO"},
      {"A:C,COLORSTICK=1;", "第1行第15列", ""},
      {"中文名:C;\nB:中文名+未知;", "第2行第7列", "未知"},   // columns count characters
  };
  for (const Bad& b : cases) {
    std::string msg = e.CheckFormula(Text(b.text));
    EXPECT_NE(msg.find(b.where), std::string::npos) << b.text << " -> " << msg;
    // An empty what is found in every string, so those rows check the position alone.
    EXPECT_NE(msg.find(b.what), std::string::npos) << b.text << " -> " << msg;
  }
  EXPECT_EQ(e.CheckFormula(Text("A:C;")), "");
  EXPECT_EQ(e.CheckFormula(Text("A:C；B:MA（C，N）；")), "");   // full-width punctuation of the input methods
  EXPECT_EQ(e.CheckFormula(Text("a:c;b:ma(a,n);")), "");        // names ignore case
}

TEST(ZeltarCompile, MalformedTextsNeverCrash) {
  CalcInterface e;
  auto bars = ztest::RandomWalk(40);
  // Mixes broken syntax with texts whose trouble lies in the values, such as zero or negative
  // periods, huge offsets and division by zero. No row says whether it should compile; the loop
  // only demands that SetFormula and Calc agree.
  const char* texts[] = {
      "((((((((((((((((((((C))))))))))))))))))))",
      "A:MA(MA(MA(MA(MA(MA(MA(MA(C,2),2),2),2),2),2),2),2);",
      ";;;;",
      ",,,",
      "A:C,,;",
      "A:IF(C,C,C,C);",
      "A:REF(C,-5);",
      "A:REF(C,100000);",
      "A:MA(C,0);A2:MA(C,-3);A3:EMA(C,0);A4:SMA(C,0,1);A5:HHV(C,-1);A6:STD(C,1);A7:WMA(C,0);",
      "A:SUM(C,999999999);A2:COUNT(C,999999999);A3:HHV(C,999999999);A4:REF(C,999999999);A5:SLOPE(C,999999999);",
      "A:1/0;A2:0/0;A3:LN(0);A4:SQRT(-1);A5:POW(-8,0.5);A6:EXP(1000);",
      "A:SAR(0,0,0);A2:SAR(1000,1,1);A3:SAR(C,C,C);",
      "A:STICKLINE(C,C,C,C,C);",
      "A:DRAWTEXT(1,C,-5);A2:DRAWICON(1,C,999999999);",
      "A:FILTER(C,-1);A2:BACKSET(C,100000);A3:EVERY(C,0);A4:EXIST(C,-2);",
      "A:DYNAINFO(999);A2:FINANCE(-1);",
      "\x80\x81\xFE\xFF",
      "A:C\x01;",
      "A:-----C;",
      "A:C AND;",
      "A:(C;",
      "A:C);",
      "A:MAX(C);",
      "{}",
      "//only a comment",
  };
  for (const char* t : texts) {
    ZeltarFormula f = Text(t);
    // The current formula count goes into the name, so names change as the group grows.
    f.name = std::string("X") + std::to_string(e.GetIndexNum(0));
    std::string err;
    long no = e.SetFormula(0, -1, f, &err);
    ASSERT_GE(no, 0) << t;
    e.InputData("600000", 1, 4, bars.data(), 40, 0, 0);
    std::vector<float*> outs(50, nullptr);
    // Calc gets only the array of pointers, with no lengths, so each buffer must hold one float
    // for each of the 40 bars. Buffers from Allocfloat go back through Freefloat.
    for (int k = 0; k < 50; ++k) outs[(std::size_t)k] = e.Allocfloat(40);
    short rc = e.Calc(0, no, outs.data());
    // Checks both directions: a formula with an error must make Calc return -1, and one without
    // must not.
    EXPECT_EQ(rc == -1, !err.empty()) << t << " " << err;
    for (float* p : outs) e.Freefloat(p);
  }
}

}  // namespace

namespace {

// Random texts made of the language's own pieces: whatever comes out, the
// engine answers with a result and never reads or writes out of bounds.
TEST(ZeltarCompile, RandomTextsNeverCrash) {
  // Function pieces carry their opening bracket, so one draw starts a call that may never be
  // closed. A "{" or "//" can turn the pieces after it into comment.
  const char* pieces[] = {"A", ":", ":=", ";", ",", "(", ")", "+", "-", "*", "/", ">", "<", "=", "AND", "OR", "C", "H",
                          "VOL", "N", "0", "1", "2.5", "-3", "MA(", "REF(", "SUM(", "HHV(", "IF(", "CROSS(", "SMA(",
                          "STICKLINE(", "DRAWBAND(", "BARSLAST(", "FILTER(", "SAR(", "COLORRED", "NODRAW", "{", "}",
                          "//", "\n", "99999", "BACKSET(", "EVERY(", "POLYLINE(", "DYNAINFO(", "中", "；"};
  const int kPieces = (int)(sizeof pieces / sizeof pieces[0]);
  CalcInterface e;
  auto bars = ztest::RandomWalk(30);
  unsigned s = 2024;
  // A linear congruential generator with a fixed seed, so each run builds the same texts. The low
  // 8 bits are dropped because they repeat with short periods. The first call turns 2024 into
  // 131874305, shifted to 515134, and modulo 25 gives 9, so the first text has 10 pieces.
  auto rnd = [&](int m) {
    s = s * 1103515245u + 12345u;
    return (int)((s >> 8) % (unsigned)m);
  };
  // One set of buffers serves all rounds; 30 floats cover the largest bar count passed below.
  std::vector<float*> outs(50, nullptr);
  for (int k = 0; k < 50; ++k) outs[(std::size_t)k] = e.Allocfloat(30);
  int compiled = 0;
  for (int round = 0; round < 600; ++round) {
    std::string text;
    int len = 1 + rnd(25);
    for (int i = 0; i < len; ++i) text += pieces[rnd(kPieces)];
    ZeltarFormula f = Text(text);
    f.name = std::string("R") + std::to_string(round);
    std::string err;
    long no = e.SetFormula(0, -1, f, &err);
    ASSERT_GE(no, 0) << text;
    // The bar count runs from 0 to 30 and starts again at round 31, so empty and very short
    // histories are covered without exceeding the 30 bars or the buffers.
    e.InputData("600000", 1, 4, bars.data(), (short)(round % 31), 0, 0);
    short rc = e.Calc(0, no, outs.data());
    EXPECT_EQ(rc == -1, !err.empty()) << text;
    compiled += err.empty() ? 1 : 0;
    if (e.GetIndexNum(0) > 900) break;
  }
  // Guards against a run in which every text is refused and no compiled formula is ever
  // calculated.
  EXPECT_GT(compiled, 0);
  for (float* p : outs) e.Freefloat(p);
}

}  // namespace

TEST(ZeltarCompile, NumbersWithExponentsAndOnePoint) {
  CalcInterface e;
  auto bars = ztest::BarsFromCloses({1, 2});
  // 1.5E-2*100 must be read as 0.015 times 100, giving 1.5, and not as 1.5E minus 2. 1e39 is well
  // formed but above the largest float, about 3.4e38, so it must be refused.
  struct Case {
    const char* text;
    float want;   // NaN: must not compile
  } cases[] = {
      {"X:1.5E-2*100;", 1.5f}, {"X:2e3;", 2000.0f},  {"X:2E+1;", 20.0f}, {"X:.5;", 0.5f},
      {"X:7.;", 7.0f},         {"X:1E-4*1E4;", 1.0f}, {"X:1e39;", ztest::M()},
      {"X:1.2.3;", ztest::M()}, {"X:2E;", ztest::M()},   // "2E": the number 2, then an unknown name E
  };
  for (const Case& c : cases) {
    ztest::RunResult r = ztest::Run(e, c.text, bars);
    // NaN never equals itself, so the marker needs isnan. Such rows have no output to compare and
    // end here.
    if (std::isnan(c.want)) {
      EXPECT_FALSE(r.error.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    // Reads the first output line at the second of the two bars; the formulas are constants, so
    // the closes do not affect the result.
    EXPECT_FLOAT_EQ(r.out[0][1], c.want) << c.text;
  }
}
