// The securities table's hooks as the terminal installs them: what a load
// brings in besides the market files.
#include "common/globals.h"
#include "data/base_data.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/stock_table.h"

void InstallStockTableHooks() {
  InstallSectorHooks();   // local instruments, code-rule lists, system-sector test
  StockTableHooks& h = StockTableHooksRef();
  h.afterLoad = [](CStockTable& t) {
    LoadTableBaseData(t);
    LoadSystemBlocks();
    BuildLocalBlocks();
    t.Gbbq();   // created and loaded
  };
  h.afterDsLoad = [](CStockTable& t) { LoadTableDsReferenceData(t); };
}
