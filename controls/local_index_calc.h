// The combined indexes computed for the user: a modal progress window per
// index, the messages of a failed or cancelled run, the combined list saved
// afterwards, and the question a chart asks about a stale index. UI thread.
#pragma once

// With a valid index computes that combined index (a failure says
// "计算失败,指定的股票样本错误,或者计算时间范围不合理!" and returns 0); with
// any other index computes every one and ignores failures. Either way the
// combined list is saved afterwards. A cancel says "计算被取消！", a day file
// that could not be written "不能写入指数数据文件!"; both leave the index
// stale. 1 when the single index (or the whole run) was computed.
int ComputeIndexes(int index);
// When code is a combined index whose day file is stale, asks
// "数据可能需要刷新,是否立即执行刷新操作?" and on Yes computes it. 1 when it was computed.
int AskRefresh(const char* code);
