// Print jobs over QPrinter: page bitmaps drawn with CDC, then painted onto the page.
#include "platform/gui/printing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
// Prints pages by drawing them with CDC into bitmaps at a chosen dpi and stretching those over the
// printable area of a QPrinter. A CPrintJob goes from StartPdf or StartWithDialog through
// StartPage and EndPage pairs to EndDoc or AbortDoc; m_painter is set while a job is open, and the
// public calls test it first. PrintPreview draws its pages through a callback instead. Both share
// one program-wide hook state, filled by CPrintDialogHook, which answers the dialogs in their
// place and collects copies of the finished pages.
struct print_hook {
  std::function<int(const std::string&)> fn;
  std::string pdf;
  std::vector<QImage> pages;
};
print_hook& HookState() {
  static auto* h = new print_hook;
  return *h;
}
std::function<int(const std::string&)>& Hook() { return HookState().fn; }
// A page as it goes into a document while a hook answers the dialogs.
void NotePage(const QImage& page) {
  if (Hook()) HookState().pages.push_back(page.copy());
}
bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// The printable area of the printer in pixels of dpi.
SIZE PageAt(QPrinter& p, int dpi) {
  QRectF r = p.pageLayout().paintRect(QPageLayout::Inch);
  // Truncated to whole pixels but at least 1 each way: 8 inches at 150 dpi give 1200.
  return SIZE{std::max<LONG>(1, (LONG)(r.width() * dpi)), std::max<LONG>(1, (LONG)(r.height() * dpi))};
}

void DrawPage(QPainter& painter, QPrinter& printer, const std::function<void(CDC*, int, SIZE)>& draw, int page, int dpi) {
  SIZE s = PageAt(printer, dpi);
  CBitmap bmp;
  bmp.CreateBitmap(s.cx, s.cy);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&bmp);
  dc.FillSolidRect(0, 0, s.cx, s.cy, RGB(255, 255, 255));
  draw(&dc, page, s);
  // The DC lets go of the bitmap before its image is read.
  dc.DeleteDC();
  QRect target = printer.pageLayout().paintRectPixels(printer.resolution());
  // The painter's origin is already the corner of the printable area, so the target starts at 0,
  // 0. A 1200-pixel bitmap for 8 inches at 150 dpi is stretched to 4800 on a 600 dpi printer.
  painter.drawImage(QRect(0, 0, target.width(), target.height()), bmp.GetImage());
}
}  // namespace

CPrintJob::CPrintJob() = default;
CPrintJob::~CPrintJob() {
  // A job dropped without EndDoc is finished, not aborted, so its pages are still output.
  if (m_painter) EndDoc();
}

// Expects m_printer fully set up, since starting the painter opens the document. A dpi of 1200
// becomes 600 and 10 becomes 36. On failure both objects are dropped, so the job can be started
// again.
BOOL CPrintJob::Begin(int dpi) {
  m_dpi = std::clamp(dpi, 36, 600);
  m_painter = std::make_unique<QPainter>();
  if (!m_painter->begin(m_printer.get())) {
    m_painter.reset();
    m_printer.reset();
    return FALSE;
  }
  m_page = PageAt(*m_printer, m_dpi);
  m_pages = 0;
  return TRUE;
}

BOOL CPrintJob::StartPdf(const std::string& path, const std::string& docName, bool landscape, int dpi) {
  if (m_painter || path.empty()) return FALSE;
  m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  m_printer->setOutputFormat(QPrinter::PdfFormat);
  m_printer->setOutputFileName(QString::fromStdString(path));
  m_printer->setDocName(QString::fromStdString(docName));
  m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  return Begin(dpi);
}

BOOL CPrintJob::StartWithDialog(CWnd* parent, const std::string& docName, int dpi, bool landscape) {
  if (m_painter) return FALSE;
  m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  m_printer->setDocName(QString::fromStdString(docName));
  if (landscape) m_printer->setPageOrientation(QPageLayout::Landscape);
  int answer = IDCANCEL;
  // The hook is asked first, so it also works offscreen; offscreen without a hook the answer stays
  // IDCANCEL.
  if (Hook()) answer = Hook()("print");
  else if (!Offscreen()) {
    QPrintDialog d(m_printer.get(), parent ? parent->window() : nullptr);
    answer = d.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  }
  if (answer != IDOK) {
    m_printer.reset();
    return FALSE;
  }
  if (Hook() && !HookState().pdf.empty()) {
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(QString::fromStdString(HookState().pdf));
  }
  return Begin(dpi);
}

CDC* CPrintJob::StartPage() {
  if (!m_painter) return nullptr;
  // A page still open is finished first, so callers may go straight from one StartPage to the
  // next.
  if (m_inPage) EndPage();
  m_bitmap = CBitmap();
  m_bitmap.CreateBitmap(m_page.cx, m_page.cy);
  m_dc = std::make_unique<CDC>();
  m_dc->CreateCompatibleDC(nullptr);
  m_dc->SelectObject(&m_bitmap);
  m_dc->FillSolidRect(0, 0, m_page.cx, m_page.cy, RGB(255, 255, 255));
  m_inPage = true;
  return m_dc.get();
}

BOOL CPrintJob::EndPage() {
  if (!m_painter || !m_inPage) return FALSE;
  m_dc->DeleteDC();
  m_dc.reset();
  // The painter's start already opened the first page, so a new one is asked for from the second
  // on: three pages make two calls, and no blank page trails.
  if (m_pages > 0 && !m_printer->newPage()) return FALSE;
  QRect target = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
  m_painter->drawImage(QRect(0, 0, target.width(), target.height()), m_bitmap.GetImage());
  NotePage(m_bitmap.GetImage());
  ++m_pages;
  m_inPage = false;
  return TRUE;
}

BOOL CPrintJob::EndDoc() {
  if (!m_painter) return FALSE;
  if (m_inPage) EndPage();
  BOOL ok = m_painter->end();
  // The painter goes before the printer it paints on.
  m_painter.reset();
  m_printer.reset();
  return ok;
}

void CPrintJob::AbortDoc() {
  if (!m_painter) return;
  m_inPage = false;
  m_dc.reset();
  m_printer->abort();
  m_painter->end();
  m_painter.reset();
  m_printer.reset();
}

int PrintPreview(CWnd* parent, const std::string& docName, int pageCount, std::function<void(CDC*, int, SIZE)> draw,
                 bool landscape) {
  const QPageLayout::Orientation orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (!draw || pageCount <= 0) return IDCANCEL;
  const int dpi = 150;
  if (Hook() || Offscreen()) {
    int answer = Hook() ? Hook()("preview") : IDCANCEL;
    // No printer output is made here; the pages are drawn at the default printer's page size and
    // kept for Pages().
    if (answer == IDOK) {   // the pages as the preview would draw them
      QPrinter p(QPrinter::HighResolution);
      p.setPageOrientation(orientation);
      SIZE s = PageAt(p, dpi);
      for (int i = 0; i < pageCount; ++i) {
        CBitmap bmp;
        bmp.CreateBitmap(s.cx, s.cy);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, s.cx, s.cy, RGB(255, 255, 255));
        draw(&dc, i, s);
        dc.DeleteDC();
        NotePage(bmp.GetImage());
      }
    }
    return answer == IDOK ? IDOK : IDCANCEL;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(docName));
  printer.setPageOrientation(orientation);
  QPrintPreviewDialog dlg(&printer, parent ? parent->window() : nullptr);
  // The dialog can ask for the pages again, for example after a layout change, so draw must give
  // the same result for a page on repeated calls. Page numbers start at 0.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* pr) {
    QPainter painter(pr);
    for (int i = 0; i < pageCount; ++i) {
      if (i > 0) pr->newPage();
      DrawPage(painter, *pr, draw, i, dpi);
    }
  });
  return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

CPrintDialogHook::CPrintDialogHook(std::function<int(const std::string&)> fn, std::string pdfPath) {
  HookState().fn = std::move(fn);
  HookState().pdf = std::move(pdfPath);
  HookState().pages.clear();
}
CPrintDialogHook::~CPrintDialogHook() {
  HookState().fn = nullptr;
  HookState().pdf.clear();
  HookState().pages.clear();
}
// Refers to the shared list, which is emptied when a hook is created or destroyed; copy it to keep
// the pages longer.
const std::vector<QImage>& CPrintDialogHook::Pages() { return HookState().pages; }
