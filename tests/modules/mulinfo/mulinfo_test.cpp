// The multi-information panel through its exported entry points, with a
// host that records the requests: the list of a security's titles and the
// market news, a text in parts, the caps on a text, the clearing on a new
// security, and the links of a text.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/mulinfo/mulinfo_api.h"
#include "platform/core/module.h"

namespace {

// One request as the panel made it; a null code is stored as an empty string.
struct request_seen {
  int kind, category, item, offset;
  std::string code;
};

// The context pointer handed to every callback. Setting online to 0 makes Request refuse, as a
// host without a connection would.
struct fake_host {
  std::vector<request_seen> requests;
  std::vector<std::string> links;
  int online = 1;
};

// Returns 1 for a request taken and 0 for one refused. A refused request is not recorded, so
// requests holds just those the panel may expect an answer to.
int Request(void* c, int kind, const char* code, int category, int item, int offset) {
  auto* h = static_cast<fake_host*>(c);
  if (!h->online) return 0;
  h->requests.push_back({kind, category, item, offset, code ? code : ""});
  return 1;
}
int OpenLink(void* c, const char* url) {
  static_cast<fake_host*>(c)->links.push_back(url);
  return 1;
}
// Copies the bytes unchanged, which is enough because the texts in these tests are ASCII. Output
// is cut to outSize - 1 bytes plus the terminator, and the returned length leaves the terminator
// out; outSize must be at least 1.
int AsciiOnly(void*, const char* in, int n, char* out, int outSize) {
  int k = 0;
  for (int i = 0; i < n && k < outSize - 1; ++i) out[k++] = in[i];
  out[k] = 0;
  return k;
}

// The cast is unchecked: F must match the exported function's real signature. A name that is not
// exported gives null, which SetUp catches for all entries at once.
template <class F>
F Entry(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

// Each test gets its own panel and its own recording host. Tests play the server: they call
// setStock or open an item, look at what landed in host.requests, then feed answers through the
// on... entries and read the result from State() or the widgets.
class MulinfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder with the built module comes from the environment. A failed assertion in SetUp
    // skips the test body but still runs TearDown.
    const char* bin = std::getenv("KIVW_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    lib = LoadModuleFrom(std::string(bin) + "/", "Mulinfo");
    ASSERT_NE(lib, nullptr) << GetModuleError();
    create = Entry<PFN_MI_Create>(lib, "MI_Create");
    destroy = Entry<PFN_MI_Destroy>(lib, "MI_Destroy");
    move = Entry<PFN_MI_Move>(lib, "MI_Move");
    setStock = Entry<PFN_MI_SetStock>(lib, "MI_SetStock");
    onTitles = Entry<PFN_MI_OnTitles>(lib, "MI_OnTitles");
    onNews = Entry<PFN_MI_OnNewsList>(lib, "MI_OnNewsList");
    onHead = Entry<PFN_MI_OnTextHead>(lib, "MI_OnTextHead");
    onPart = Entry<PFN_MI_OnTextPart>(lib, "MI_OnTextPart");
    getState = Entry<PFN_MI_GetState>(lib, "MI_GetState");
    itemText = Entry<PFN_MI_GetItemText>(lib, "MI_GetItemText");
    ASSERT_TRUE(create && destroy && move && setStock && onTitles && onNews && onHead && onPart && getState && itemText);
    parent.resize(400, 300);
    // The order follows mulinfo_host: the context first, then the callbacks that receive it as
    // their first argument.
    const mulinfo_host h{&host, &Request, &OpenLink, &AsciiOnly};
    panel = create(&parent, &h);
    ASSERT_NE(panel, nullptr);
    move(panel, 0, 0, 400, 300);
  }
  void TearDown() override {
    // Null when SetUp stopped early. Destroying here, before the members go, means that parent and
    // host are still alive while the panel shuts down.
    if (panel) destroy(panel);
  }
  mulinfo_state State() const {
    mulinfo_state s{};
    getState(panel, &s);
    return s;
  }
  // Both widgets are found by object name below parent, so renaming them in the module makes these
  // return null.
  QListWidget* List() const { return parent.findChild<QListWidget*>("mulinfo_list"); }
  QTextBrowser* Text() const { return parent.findChild<QTextBrowser*>("mulinfo_text"); }
  std::string Item(int i) const {
    char buf[256];
    return itemText(panel, i, buf, sizeof buf) >= 0 ? std::string(buf) : std::string("<none>");
  }
  // Builds n raw title entries: category in byte 0, item number in byte 2, the time as hhmm in
  // bytes 4 and 5 with the low byte first, and a terminated text of up to 18 bytes from byte 6.
  // Entry 0 has 930 = 0x03A2, stored as A2 03 and shown as 09:30. From i = 30 on the number (960)
  // is no longer a clock time, so tests that compare times should stay below that.
  static std::vector<unsigned char> Titles(int n, int category = 7) {
    std::vector<unsigned char> t((std::size_t)n * MI_TITLE_ENTRY_SIZE, 0);
    for (int i = 0; i < n; ++i) {
      unsigned char* e = t.data() + (std::size_t)i * MI_TITLE_ENTRY_SIZE;
      e[0] = (unsigned char)category;
      e[2] = (unsigned char)i;
      const int hhmm = 930 + i;
      e[4] = (unsigned char)(hhmm & 0xFF);
      e[5] = (unsigned char)(hhmm >> 8);
      std::snprintf(reinterpret_cast<char*>(e + 6), 18, "notice %d", i);
    }
    return t;
  }
  // Opens item i of the list by a double click on its line.
  void OpenItem(int row) {
    QListWidget* l = List();
    ASSERT_NE(l, nullptr);
    l->setCurrentRow(row);
    // The rectangle is in viewport coordinates, so the click must go to the viewport and not to
    // the list widget itself.
    const QRect r = l->visualItemRect(l->item(row));
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
  }

  HMODULE lib = nullptr;
  PFN_MI_Create create = nullptr;
  PFN_MI_Destroy destroy = nullptr;
  PFN_MI_Move move = nullptr;
  PFN_MI_SetStock setStock = nullptr;
  PFN_MI_OnTitles onTitles = nullptr;
  PFN_MI_OnNewsList onNews = nullptr;
  PFN_MI_OnTextHead onHead = nullptr;
  PFN_MI_OnTextPart onPart = nullptr;
  PFN_MI_GetState getState = nullptr;
  PFN_MI_GetItemText itemText = nullptr;
  QWidget parent;
  // Must outlive the panel, which holds its address as the callback context.
  fake_host host;
  void* panel = nullptr;
};

TEST_F(MulinfoTest, ASecurityAsksForItsTitlesAndTheNewsAndListsBoth) {
  setStock(panel, "600000");
  ASSERT_EQ(host.requests.size(), 2u);
  EXPECT_EQ(host.requests[0].kind, MI_REQ_TITLES);
  EXPECT_EQ(host.requests[0].code, "600000");
  EXPECT_EQ(host.requests[1].kind, MI_REQ_NEWS_LIST);
  const auto t = Titles(3);
  onTitles(panel, t.data(), 3, MI_TITLE_ENTRY_SIZE);
  // Fields are number|time|text. The line without separators and the one numbered 70000 are
  // dropped, which leaves 4, 5 and 6 as items 3 to 5, behind the three titles.
  const std::string news = "4|14:30|rates\r\nbad line\r\n5|25:99|late\r\n70000|10:00|too big\r\n6|10:05|open\r\n";
  onNews(panel, 5, news.data(), (int)news.size());
  EXPECT_EQ(State().items, 6);   // three titles, three good news lines (25:99 keeps no time)
  EXPECT_EQ(Item(0), "09:30 - notice 0");
  EXPECT_EQ(Item(3), "14:30 - rates");
  EXPECT_EQ(Item(4), "--:-- - late");
  EXPECT_EQ(Item(5), "10:05 - open");
  EXPECT_EQ(List()->count(), 6);
}

TEST_F(MulinfoTest, ASecurityWithoutItemsShowsOneEmptyLine) {
  setStock(panel, "000001");
  onTitles(panel, nullptr, 0, MI_TITLE_ENTRY_SIZE);
  onNews(panel, 0, "", 0);
  EXPECT_EQ(State().items, 0);
  // The empty line is a row of the widget but not an item, so the row count is 1 while
  // State().items is 0.
  ASSERT_EQ(List()->count(), 1);
  EXPECT_TRUE(List()->item(0)->text().isEmpty());
}

TEST_F(MulinfoTest, ANewSecurityClearsTheItemsOfTheLastOne) {
  setStock(panel, "600000");
  const auto t = Titles(4);
  onTitles(panel, t.data(), 4, MI_TITLE_ENTRY_SIZE);
  ASSERT_EQ(State().items, 4);
  // No head is delivered for this text, so the change of security below comes while the panel is
  // still waiting for one.
  OpenItem(1);
  ASSERT_EQ(State().textMode, 1);
  setStock(panel, "600001");
  EXPECT_EQ(State().items, 0);
  EXPECT_EQ(State().textMode, 0);   // the list again, not the last security's text
  EXPECT_EQ(State().loading, 0);
  onHead(panel, 100);               // the text of the last security comes too late
  EXPECT_EQ(State().loading, 0);
  ASSERT_EQ(List()->count(), 1);
  EXPECT_TRUE(List()->item(0)->text().isEmpty());
}

TEST_F(MulinfoTest, BoundaryCountsAndSizesAreChecked) {
  setStock(panel, "600000");
  // The buffer really holds the five extra entries, so the cap is tested without announcing more
  // than is there.
  const auto t = Titles(MI_MAX_TITLES + 5);
  onTitles(panel, t.data(), MI_MAX_TITLES + 5, MI_TITLE_ENTRY_SIZE);
  EXPECT_EQ(State().items, MI_MAX_TITLES);
  // Asking again is needed before each new titles answer, since an answer that was not asked for
  // is dropped.
  setStock(panel, "600000");
  onTitles(panel, t.data(), 3, 20);   // entries of another size are not read
  EXPECT_EQ(State().items, 0);
  setStock(panel, "600000");
  // A negative count adds nothing, so the total checked next is made of news lines alone.
  onTitles(panel, t.data(), -3, MI_TITLE_ENTRY_SIZE);
  std::string lines;
  for (int i = 0; i < MI_MAX_NEWS + 20; ++i) lines += std::to_string(i) + "|09:00|n\r\n";
  // The announced count is far above the lines present; the items stop at the cap and not at
  // either number.
  onNews(panel, 100000, lines.data(), (int)lines.size());
  EXPECT_EQ(State().items, MI_MAX_NEWS);
  onNews(panel, 3, lines.data(), (int)lines.size());   // not asked for: dropped
  EXPECT_EQ(State().items, MI_MAX_NEWS);
}

TEST_F(MulinfoTest, ALongTextComesInPartsAndShowsWhenTheLastIsIn) {
  setStock(panel, "600000");
  // Category 9 differs from the helper's default 7, so the request below must have taken it from
  // the entry that was opened.
  const auto t = Titles(2, 9);
  onTitles(panel, t.data(), 2, MI_TITLE_ENTRY_SIZE);
  // Drops the titles and news requests, so the size check counts what opening the item asked for.
  host.requests.clear();
  OpenItem(1);
  EXPECT_EQ(State().textMode, 1);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].kind, MI_REQ_TEXT_HEAD);
  EXPECT_EQ(host.requests[0].category, 9);
  EXPECT_EQ(host.requests[0].item, 1);
  const int total = 5000;
  onHead(panel, total);
  std::string all;
  for (int i = 0; i < total; ++i) all.push_back((char)('a' + i % 26));
  // 5000 bytes arrive as 2048, 2048 and 904, at offsets 0, 2048 and 4096. The panel asks for the
  // next part after taking the previous one, so the newest request must carry the current offset
  // each time round.
  for (int at = 0; at < total; at += 2048) {
    ASSERT_EQ(host.requests.back().kind, MI_REQ_TEXT_PART);
    EXPECT_EQ(host.requests.back().offset, at);
    EXPECT_LE(Text()->toPlainText().size(), 1) << "shown before the last part";   // the line break alone
    const std::string part = all.substr((std::size_t)at, 2048);
    onPart(panel, part.data(), (int)part.size());
  }
  EXPECT_EQ(State().loading, 0);
  EXPECT_EQ(State().textBytes, total);
  EXPECT_EQ(State().cut, 0);
  const QString shown = Text()->toPlainText();
  EXPECT_TRUE(shown.startsWith("\n")) << shown.left(20).toStdString();   // the empty first line
  EXPECT_TRUE(shown.contains(QString::fromStdString(all.substr(4900))));
  // A double click on the text returns to the list.
  QTest::mouseDClick(Text()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(State().textMode, 0);
}

// A server that announces a huge text, or sends tiny parts without end: the
// panel keeps at most MI_MAX_TEXT bytes and asks for at most MI_MAX_PARTS parts.
TEST_F(MulinfoTest, TheTextSizeAndTheNumberOfPartsAreCapped) {
  struct step {
    int total;
    int partSize;
    int wantBytes;
    int wantParts;
  };
  // First case: a gigabyte is announced and full parts keep coming, so the byte cap ends it.
  // Second: one byte per part, so the part cap ends it with MI_MAX_PARTS bytes. Third: one
  // oversized part completes a 3000-byte text.
  const step cases[] = {
      {1 << 30, MI_MAX_PART, MI_MAX_TEXT, (MI_MAX_TEXT + MI_MAX_PART - 1) / MI_MAX_PART},
      {MI_MAX_TEXT, 1, MI_MAX_PARTS, MI_MAX_PARTS},
      {3000, 1 << 20, 3000, 1},   // a part longer than a part may be is cut at the announced length
  };
  for (const step& c : cases) {
    setStock(panel, "600000");
    const auto t = Titles(1);
    onTitles(panel, t.data(), 1, MI_TITLE_ENTRY_SIZE);
    OpenItem(0);
    onHead(panel, c.total);
    const std::string part((std::size_t)std::min(c.partSize, 1 << 20), 'x');
    // Feeds parts until the panel stops loading by itself. The guard turns a panel that never
    // stops into a failed check below instead of an endless loop.
    for (int guard = 0; State().loading && guard < 10000; ++guard) onPart(panel, part.data(), c.partSize);
    EXPECT_EQ(State().loading, 0);
    EXPECT_EQ(State().textBytes, c.wantBytes) << c.total << "/" << c.partSize;
    EXPECT_EQ(State().parts, 0);   // counted while loading, reset when done
    // Cut means that less was kept than announced: 3000 of 3000 gives 0, MI_MAX_TEXT of 1 << 30
    // gives 1.
    EXPECT_EQ(State().cut, c.wantBytes < c.total ? 1 : 0);
    QTest::mouseDClick(Text()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  }
}

TEST_F(MulinfoTest, OnlyHttpAndHttpsLinksOfATextReachTheHost) {
  setStock(panel, "600000");
  const auto t = Titles(1);
  onTitles(panel, t.data(), 1, MI_TITLE_ENTRY_SIZE);
  OpenItem(0);
  const std::string text = "see http://www.example.com/a.html and file:///etc/passwd or javascript:alert(1)";
  onHead(panel, (int)text.size());
  onPart(panel, text.data(), (int)text.size());
  const QString html = Text()->toHtml();
  EXPECT_TRUE(html.contains("href=\"http://www.example.com/a.html\""));
  EXPECT_FALSE(html.contains("href=\"file:"));
  EXPECT_FALSE(html.contains("href=\"javascript:"));
  // Emitting the signal by hand skips the generated HTML, so this tests the check made at the
  // click, separately from the one that decides what becomes a link.
  Q_EMIT Text()->anchorClicked(QUrl("file:///etc/passwd"));
  Q_EMIT Text()->anchorClicked(QUrl("javascript:alert(1)"));
  Q_EMIT Text()->anchorClicked(QUrl("http://www.example.com/a.html"));
  ASSERT_EQ(host.links.size(), 1u);
  EXPECT_EQ(host.links[0], "http://www.example.com/a.html");
}

TEST_F(MulinfoTest, OffLineNothingIsAskedAndTheListStaysEmpty) {
  // Must come before setStock, which sends its requests at once. As Request then returns 0, the
  // panel waits for no answer and the titles below count as unasked.
  host.online = 0;
  setStock(panel, "600000");
  const auto t = Titles(2);
  onTitles(panel, t.data(), 2, MI_TITLE_ENTRY_SIZE);   // not asked for: dropped
  EXPECT_EQ(State().items, 0);
  // The one row is the empty line of a list without items.
  EXPECT_EQ(List()->count(), 1);
}

}  // namespace
