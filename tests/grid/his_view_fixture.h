#pragma once
// The report analysis view on the screening fixture market, created as the
// frame creates it, with its history report's computation on a set number of
// workers.
#include <gtest/gtest.h>

#include <memory>

#include "grid/his_view.h"
#include "platform/core/menu.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"

namespace kvtest {

// A command's update as the view gives it: enabled and checked (-1 untouched).
struct RecordingCmdUI : CCmdUI {
  int enabled = -1, checked = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
  void SetCheck(int c) override { checked = c; }
};

class HisViewFixture : public ::testing::Test {
protected:
  explicit HisViewFixture(int workers) : m_workers(workers) {}
  void SetUp() override {
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
    CHistoryReport::SetWorkers(m_workers);
    view = std::make_unique<CHisView>();
    view->resize(900, 600);
    view->Create("报表分析", WS_CHILD, RECT{0, 0, 900, 600}, nullptr, 1);
    view->OnInitialUpdate();
  }
  void TearDown() override {
    view.reset();
    CHistoryReport::SetWorkers(0);
    SetMessageBoxBackend(nullptr);
  }
  ScreenMarket market{60};
  std::unique_ptr<CHisView> view;

private:
  int m_workers;
};

}  // namespace kvtest
