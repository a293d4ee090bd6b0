// CHycjUnit, the premium panel of the industries ranked by turnover
// ("行业成交额排名"): the ten industries of the day and the five securities
// with the highest turnover of the one picked; a click on a security opens
// it. Request 1373 (premium quotes only), answer sub-request 0, again on the
// host's 25-second timer 4371. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "pages/unit.h"

#pragma pack(push, 1)
// The answer of 1373 byte for byte, shared by every unit.
struct industry_ranking_record {
  float first = 0;
  struct industry {
    char code[8];
    float turnover;
  } industries[10] = {};
  struct member {
    char code[6];
    float turnover;
  } members[10][5] = {};
};
#pragma pack(pop)
static_assert(sizeof(industry_ranking_record) == 624);
extern industry_ranking_record g_IndustryRanking;

// The name of an industry code ("C5" 电子 ...), compared without case; the
// code itself outside the table.
std::string IndustryName(const char* code);

class CHycjUnit : public CUnit {
public:
  static constexpr UINT kTimerId = 4371;
  explicit CHycjUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Refresh(int fromAnswer, int send);
  void Draw(CDC* dc);

  int displayMode = 0;
  std::int16_t marketNo = 1;
  int hasAnswer = 0;
  RECT industryRows[10] = {};
  RECT securityRows[5] = {};
  int selected = 0;
  int requestsSent = 0;

private:
  void Paint();
  void DrawIndustries(CDC* dc, int top, int height);
  void DrawSecurities(CDC* dc, int top, int height);
};

CUnit* CreateHycjUnit(const unit_create_info* info);
