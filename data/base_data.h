// The base data of the securities of both exchanges (share capital,
// balance-sheet and income figures, region, industry, listing date) from the
// dBase table hq_cache\base.dbf into every security_record. UI thread only.
#pragma once
#include <string>

class CStockTable;

// For every home security: amount_factor 1.0, report_months 12.0, and the
// arrival times, the two reserved words and activity cleared.
void ResetSecurityBaseFields(CStockTable& table);
void ResetSecurityBaseFields();   // on g_StockTable
// Reads the table at dbfPath (Windows-style path accepted) into the table's
// records; the first record of a security wins, growth rates are derived and
// bonds' and repurchases' fields cleared afterwards. Returns 1, or 0 after
// showing "打开base.dbf文件失败!" when the table cannot be opened.
int LoadBaseDbf(CStockTable& table, const std::string& dbfPath);
int LoadBaseDbf();                // g_PrivatePath + "hq_cache\base.dbf" into g_StockTable

// The base fields of every security reset, then read from base.dbf.
void LoadTableBaseData(CStockTable& table);
// What a loaded securities table needs of this part: the base data and the
// capital changes. The terminal's load hook runs the same two steps with the
// sectors between them (InstallStockTableHooks).
void LoadTableReferenceData(CStockTable& table);
// After the extended-market codes were (re)loaded: the Hong Kong financial
// and warrant texts into their records (StockTableHooks::afterDsLoad).
void LoadTableDsReferenceData(CStockTable& table);
