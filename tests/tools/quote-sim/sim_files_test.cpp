// The server files of the simulator as a real server gives them: the
// information of a plain relative name that ends within its field, parts
// of at most 30,000 bytes from an offset within the file, and no answer at
// all to a part request that asks for anything else.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "libs/brenlo/md5.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_files.h"
#include "tools/quote-sim/sim_pages.h"

namespace {

using Bytes = std::vector<unsigned char>;

class SimFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = (std::filesystem::temp_directory_path() / ("kv_simfiles_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir + "/xml");
    data.resize(65000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = (char)('a' + i * 7 % 26);
    std::ofstream(dir + "/xml/pages.zip", std::ios::binary) << data;
    std::ofstream(dir + "/outside.dat", std::ios::binary) << "x";
    SimOptions o;
    o.filesDir = dir;
    sim = std::make_unique<CQuoteSim>(o);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A request of code with its name field at off (field bytes) and the
  // 32-bit values before it.
  SimRequest Request(unsigned short code, const std::string& name, std::size_t off, std::size_t field,
                     std::int32_t offset = 0, std::int32_t want = 30000) {
    SimRequest r;
    r.code = code;
    r.body.assign(off + field, 0);
    r.body[0] = (unsigned char)(code & 0xFF);
    r.body[1] = (unsigned char)(code >> 8);
    if (code == 1721) {
      std::memcpy(r.body.data() + 2, &offset, 4);
      std::memcpy(r.body.data() + 6, &want, 4);
    }
    std::memcpy(r.body.data() + off, name.data(), std::min(name.size(), field));
    return r;
  }
  // The size the information answer gives, and its digest text.
  std::int32_t Info(const std::string& name, std::string* md5 = nullptr) {
    SimReply reply;
    EXPECT_TRUE(sim->Answer(Request(709, name, 2, 40), &reply));
    EXPECT_EQ(1u, reply.bodies.size());
    const Bytes& b = reply.bodies[0];
    std::int32_t size = 0;
    std::memcpy(&size, b.data(), 4);
    if (md5) *md5 = b[4] == 1 ? std::string(reinterpret_cast<const char*>(b.data()) + 5, 32) : std::string();
    return size;
  }
  // A part: its bytes, or hung up.
  bool Part(const std::string& name, std::int32_t offset, std::int32_t want, std::string* out) {
    SimReply reply;
    const bool answered = sim->Answer(Request(1721, name, 10, 100, offset, want), &reply);
    if (reply.hangUp) {
      EXPECT_FALSE(answered);
      return false;
    }
    EXPECT_EQ(1u, reply.bodies.size());
    const Bytes& b = reply.bodies[0];
    std::int32_t n = -1;
    std::memcpy(&n, b.data(), 4);
    EXPECT_EQ((std::size_t)n + 4, b.size());
    out->assign(reinterpret_cast<const char*>(b.data()) + 4, b.size() - 4);
    return true;
  }

  std::string dir, data;
  std::unique_ptr<CQuoteSim> sim;
};

TEST_F(SimFilesTest, InformationOfPlainNamesOnly) {
  std::string md5;
  EXPECT_EQ((std::int32_t)data.size(), Info("xml/pages.zip", &md5));
  EXPECT_EQ(MD5_Buffer(data.data(), data.size()), md5);
  // Names the server does not give: size 0, no digest.
  for (const std::string bad : {"xml/../outside.dat", "../x", "/xml/pages.zip", "xml\\pages.zip", "xml//pages.zip",
                                "xml/./pages.zip", "xml/pages zip", "xml/missing.zip", ""}) {
    EXPECT_EQ(0, Info(bad, &md5)) << bad;
    EXPECT_EQ("", md5) << bad;
  }
  // A name that fills its whole field has no end: not taken.
  const std::string full = "xml/" + std::string(36, 'p');
  std::ofstream(dir + "/" + full, std::ios::binary) << "p";
  EXPECT_EQ(0, Info(full));
  std::ofstream(dir + "/" + full.substr(0, 39), std::ios::binary) << "p";
  EXPECT_EQ(1, Info(full.substr(0, 39)));
}

TEST_F(SimFilesTest, PartsFromAnOffsetWithinTheFile) {
  std::string got, part;
  ASSERT_TRUE(Part("xml/pages.zip", 0, 30000, &part));
  EXPECT_EQ(30000u, part.size());
  got += part;
  ASSERT_TRUE(Part("xml/pages.zip", 30000, 30000, &part));
  got += part;
  ASSERT_TRUE(Part("xml/pages.zip", 60000, 30000, &part));
  EXPECT_EQ(5000u, part.size());
  got += part;
  EXPECT_EQ(data, got);
  ASSERT_TRUE(Part("xml/pages.zip", 65000, 30000, &part));   // the end: an empty part
  EXPECT_EQ("", part);
  ASSERT_TRUE(Part("xml/pages.zip", 10, 5, &part));
  EXPECT_EQ(data.substr(10, 5), part);
}

TEST_F(SimFilesTest, PartRequestsBeyondTheFileAreHungUpOn) {
  std::string part;
  const struct {
    const char* name;
    std::int32_t offset, want;
  } cases[] = {
      {"xml/pages.zip", 65001, 30000},   // past the end
      {"xml/pages.zip", -1, 30000},
      {"xml/pages.zip", 0, 0},
      {"xml/pages.zip", 0, 30001},
      {"xml/missing.zip", 0, 30000},
      {"xml/../outside.dat", 0, 30000},
      {"/etc/passwd", 0, 30000},
  };
  for (const auto& c : cases) EXPECT_FALSE(Part(c.name, c.offset, c.want, &part)) << c.name << " " << c.offset;
  EXPECT_FALSE(Part(std::string(100, 'a'), 0, 30000, &part));   // no end within the field
}

TEST(SimServedName, PlainRelativeNamesOnly) {
  for (const char* ok : {"a", "xml/tend_std_01.xml", "sz#1.dat", "a-b/c.d"}) EXPECT_TRUE(SimServedNameOk(ok)) << ok;
  for (const char* bad : {"", "/a", "a/", "a//b", "..", "a/../b", ".", "a\\b", "a b", "a:b", "é"})
    EXPECT_FALSE(SimServedNameOk(bad)) << bad;
}

}  // namespace

namespace {

// Without a files folder the server still offers the trend-navigation
// package of the data update: the page files of its market, whole.
TEST(SimSyntheticFiles, TheTrendNavigationPackageHoldsThePageFiles) {
  SimOptions o;
  o.dayQuotes = true;   // a standing clock: the pages of the quotes now
  o.clockMinute = 15 * 60 + 30;
  CQuoteSim sim(o);
  const std::string want = SimZipArchive(SimPageFiles(sim.Market(), o.tendName));
  SimRequest r;
  r.code = 709;
  r.body.assign(42, 0);
  r.body[0] = 709 & 0xFF;
  r.body[1] = 709 >> 8;
  const std::string name = o.tendName + ".zip";
  std::memcpy(r.body.data() + 2, name.data(), name.size());
  SimReply reply;
  ASSERT_TRUE(sim.Answer(r, &reply));
  std::int32_t size = 0;
  std::memcpy(&size, reply.bodies.at(0).data(), 4);
  EXPECT_EQ((std::int32_t)want.size(), size);
  EXPECT_EQ(MD5_Buffer(want.data(), want.size()),
            std::string(reinterpret_cast<const char*>(reply.bodies[0].data()) + 5, 32));
  EXPECT_EQ("PK", want.substr(0, 2));
}

}  // namespace
