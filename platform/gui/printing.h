// Printing through Qt's print support: a job whose pages are drawn with our
// drawing context (CDC over a page bitmap at the job's resolution), sent to
// a PDF file, to the printer the user chooses, or shown in a print preview.
//
//   CPrintJob job;
//   if (job.StartPdf("/tmp/grid.pdf", "报价表")) {
//     CDC* dc = job.StartPage();
//     dc->TextOut(100, 100, "..."); ...
//     job.EndPage();
//     job.EndDoc();
//   }
//   PrintPreview(frame, "报价表", 2, [](CDC* dc, int page, SIZE size) { ... });
//
// Tests print to a PDF file; the print and preview dialogs answer IDCANCEL
// on the offscreen platform unless a CPrintDialogHook answers them. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/core/msgbox.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

class QPrinter;
class QPainter;

class CPrintJob {
public:
  CPrintJob();
  ~CPrintJob();   // ends an open document
  CPrintJob(const CPrintJob&) = delete;
  CPrintJob& operator=(const CPrintJob&) = delete;

  // A document written to a PDF file (replaced); dpi of the page bitmaps.
  BOOL StartPdf(const std::string& pathUtf8, const std::string& docName, bool landscape = false, int dpi = 150);
  // A document for the printer chosen in the print dialog; FALSE when
  // cancelled. landscape: the dialog proposes landscape pages.
  BOOL StartWithDialog(CWnd* parent, const std::string& docName, int dpi = 150, bool landscape = false);
  // The printable page in bitmap pixels and the bitmap resolution.
  SIZE GetPageSize() const { return m_page; }
  int GetDpi() const { return m_dpi; }
  // A context over a white page; null before Start or after a failure. Owned by the job.
  CDC* StartPage();
  // Puts the page drawn into the document; FALSE on a printer failure.
  BOOL EndPage();
  // Finishes the document (the file is complete afterwards); FALSE when nothing was started.
  BOOL EndDoc();
  void AbortDoc();
  int GetPageCount() const { return m_pages; }

private:
  BOOL Begin(int dpi);
  std::unique_ptr<QPrinter> m_printer;
  std::unique_ptr<QPainter> m_painter;
  CBitmap m_bitmap;
  std::unique_ptr<CDC> m_dc;
  SIZE m_page{};
  int m_dpi = 150;
  int m_pages = 0;
  bool m_inPage = false;
};

// Draws pages 0..pageCount-1 with draw(dc, page, pageSize) into Qt's print
// preview (landscape pages when asked); IDOK when the user printed from it,
// IDCANCEL otherwise.
int PrintPreview(CWnd* parent, const std::string& docName, int pageCount,
                 std::function<void(CDC* dc, int page, SIZE pageSize)> draw, bool landscape = false);

// Answers the print dialog and the preview while the object lives: the
// function gets "print" or "preview" and returns IDOK or IDCANCEL; for a
// preview answered IDOK every page is drawn once (into bitmaps) first.
// pdfPath: a print dialog answered IDOK sends the job into that PDF file, as
// the dialog's printing into a file does (empty: the default printer).
// Pages() holds every page printed or drawn for the preview meanwhile, as
// put into the document.
class CPrintDialogHook {
public:
  explicit CPrintDialogHook(std::function<int(const std::string& kind)> fn, std::string pdfPath = "");
  ~CPrintDialogHook();
  CPrintDialogHook(const CPrintDialogHook&) = delete;
  CPrintDialogHook& operator=(const CPrintDialogHook&) = delete;
  static const std::vector<QImage>& Pages();
};
