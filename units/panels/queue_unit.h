// CQueueUnit, the premium order queue of one Shanghai or Shenzhen security
// at the best ask (卖①) and the best bid (买①) (QUEUE_UNIT): the volume of
// every single order waiting at that price in queue order, up to 50 a side.
// Between two refreshes it works out what became of each order (dealt ahead
// of the head, the head shrunk, withdrawn, joined at the tail) and keeps
// dealt and withdrawn orders in grey until the queue moves again. Polled on
// the host's 1.5-second unit timer; a double click shows one side over the
// whole panel. UI thread only.
#pragma once
#include <cstdint>

#include "pages/unit.h"
#include "units/panels/l2_draw.h"

// What became of a shown order since the queue before.
enum order_mark : std::uint8_t {
  OM_KEPT = 0,          // still waiting (every order after a full refresh)
  OM_DEALT = 1,         // stood ahead of the new head and is gone
  OM_HEAD_CHANGED = 2,  // the head order; its volume differs
  OM_GONE = 4,          // stood behind the head and is gone
  OM_JOINED = 5         // new at the tail
};

// One side as the panel shows it: the merged list never holds more than 100 entries.
struct queue_display {
  float price = 0;
  std::uint16_t count = 0;
  std::uint16_t volumes[101] = {};
  std::uint8_t marks[101] = {};
};

// Works out one side (0 bid, 1 ask) of the new queue against the old one
// into display. sameStock: old is the queue of the same security. An
// unchanged queue leaves display as it is.
void DiffQueueSide(const order_queue_record& newQueue, const order_queue_record& oldQueue, int side, bool sameStock,
                   queue_display* display);

class CQueueUnit : public CUnit {
public:
  explicit CQueueUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void LoadAndRequest(int decode, int send);
  void DrawAll(CDC* dc);
  void DrawQueue(CDC* dc);

  order_queue_record queue{};
  int mode = 0;   // 0 both sides, 1 the ask side alone, 2 the bid side alone
  int hasComparedStock = 0;
  std::int16_t comparedMarket = -1;
  char comparedCode[7] = {};
  order_queue_record newQueue{}, oldQueue{};
  queue_display display[2];   // 0 bid, 1 ask
  int answered = 0;
  int requestsSent = 0;
  l2_text_log log;

private:
  security_record* Current() const;
  void Paint();
  void DrawQueueSide(int side, CDC* dc, int height, int rowHeight, int columnWidth, const int* columnX, int top);
};

CUnit* CreateQueueUnit(const unit_create_info* info);
