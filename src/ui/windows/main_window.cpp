#include "ui/windows/main_window.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMoveEvent>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "core/geometry/screen_snap.h"
#include "core/startup/publisher.h"
#include "ui/dialogs/uncaught_failures.h"
#include "ui/windows/screen_rect_of.h"
#include "ui/windows/window_font.h"

namespace tressel::ui {
namespace {

// Title labels: bold purple, in larger sizes of the window font.
const QColor kTitleColor(128, 0, 128);
constexpr int kProductNamePixels = 16;
constexpr int kPublisherAddressPixels = 27;

// ListFile's columns: width as designed, narrowest and widest.
struct ColumnWidths {
  int width;
  int narrowest;
  int widest;
};
constexpr ColumnWidths kPathColumnWidths{369, 100, 400};
constexpr ColumnWidths kNameColumnWidths{100, 100, 200};

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PaintTitle(AutoSizeLabel& label, int pixel_size) {
  label.setFont(WindowFont(pixel_size, QFont::Bold));
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, kTitleColor);
  label.setPalette(palette);
}

void SetUpButton(TscGPCharGlyphButton& button, const char* name, const QRect& place,
                 const QString& caption, int glyph_number, const QColor& glyph_color) {
  button.setObjectName(QString::fromLatin1(name));
  button.setGeometry(place);
  button.setText(caption);
  button.setGlyphNumber(glyph_number);
  button.setGlyphColor(glyph_color);
}

}  // namespace

TFrmMaster::TFrmMaster(const MasterDescription& description, QWidget* parent)
    : QWidget(parent),
      Logo_Image(this),
      Title2_Label(QStringLiteral("Tressel  "), QRect(64, 76, 230, 19), description.direction,
                   this),
      Title1_Label(FromView(core::kPublisherAddress), QRect(95, 26, 175, 33), description.direction,
                   this),
      Label1(QStringLiteral("M"), description.folder_counter_box, description.direction, this),
      Label2(description.folder_counter_caption, description.folder_counter_caption_box,
             description.direction, this),
      Label3(QStringLiteral("N"), description.file_counter_box, description.direction, this),
      Label4(description.file_counter_caption, description.file_counter_caption_box,
             description.direction, this),
      Label5(description.folder_progress_caption, QRect(413, 552, 76, 13), description.direction,
             this),
      Label6(description.file_progress_caption, QRect(413, 576, 84, 13), description.direction,
             this),
      Label7(description.f6_hint, description.f6_hint_box, description.direction, this),
      Label8(description.f7_hint, description.f7_hint_box, description.direction, this),
      Start(this),
      FileAdd(this),
      FileDel(this),
      FolderAdd(this),
      ListFile(this),
      ListFolder(this),
      FolderListClear(this),
      scGPCharGlyphButton5(this),
      ProgressBar1(this),
      ProgressBarFolder(this),
      OpenFile(*this, [this] { ShowViews(); }),
      FolderDialog1(*this, [this] { ShowViews(); }),
      MessageDialog1(this),
      description_(description),
      source_files_(description.path_header, description.name_header),
      folder_progress_(ProgressBarFolder),
      file_progress_(ProgressBar1),
      folder_counter_(Label1),
      file_counter_(Label3),
      notices_(MessageDialog1, [this] { ShowViews(); }),
      handlers_(core::MasterParts{source_files_, folders_, folder_progress_, file_progress_,
                                  folder_counter_, file_counter_, notices_, OpenFile, FolderDialog1,
                                  clipboard_}) {
  SetUpWindow();
  SetUpButtons();
  SetUpListFile();
  SetUpListFolder();
  SetUpProgressBars();
  MessageDialog1.setCaptions(description_.notices);
  RegisterHotKeys();
  Handle([this] { FormCreate(); });
}

TFrmMaster::~TFrmMaster() = default;

void TFrmMaster::SetUpWindow() {
  setObjectName(QStringLiteral("FrmMaster"));
  setWindowTitle(description_.caption);
  setLayoutDirection(description_.direction);
  setFont(WindowFont(kWindowFontPixels));
  // A fixed single border: title bar, system menu, minimize and close; no
  // maximize, no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth, kClientHeight);

  Logo_Image.setObjectName(QStringLiteral("Logo_Image"));
  Logo_Image.setGeometry(300, 8, 136, 105);
  Logo_Image.SetPicture(QPixmap(QStringLiteral(":/images/publisher_logo.png")));
  // Through the failure guard, like every other handler.
  connect(&Logo_Image, &LogoImage::clicked, this,
          [this] { Handle([this] { Logo_ImageClick(); }); });

  Title2_Label.setObjectName(QStringLiteral("Title2_Label"));
  PaintTitle(Title2_Label, kProductNamePixels);
  Title1_Label.setObjectName(QStringLiteral("Title1_Label"));
  PaintTitle(Title1_Label, kPublisherAddressPixels);

  const std::pair<AutoSizeLabel*, const char*> labels[] = {
      {&Label1, "Label1"}, {&Label2, "Label2"}, {&Label3, "Label3"}, {&Label4, "Label4"},
      {&Label5, "Label5"}, {&Label6, "Label6"}, {&Label7, "Label7"}, {&Label8, "Label8"}};
  for (const auto& [label, name] : labels) {
    label->setObjectName(QString::fromLatin1(name));
  }

  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - kClientWidth) / 2,
         area.top() + (area.height() - kClientHeight) / 2);
  }
}

void TFrmMaster::SetUpButtons() {
  const MasterDescription& d = description_;
  SetUpButton(Start, "Start", QRect(503, 534, 147, 57), d.start, 309, QColor(0, 128, 0));
  SetUpButton(FileAdd, "FileAdd", QRect(505, 133, 147, 57), d.file_add, 85, QColor(0, 128, 128));
  SetUpButton(FileDel, "FileDel", QRect(505, 196, 147, 57), d.file_del, 86, QColor(128, 0, 0));
  SetUpButton(FolderAdd, "FolderAdd", QRect(505, 325, 147, 57), d.folder_add, 124,
              QColor(128, 0, 128));
  SetUpButton(FolderListClear, "FolderListClear", QRect(505, 388, 147, 57), d.folder_list_clear, 20,
              QColor(128, 128, 0));
  SetUpButton(scGPCharGlyphButton5, "scGPCharGlyphButton5", QRect(505, 26, 147, 57), d.about, 90,
              QColor(128, 128, 0));

  connect(&Start, &QAbstractButton::clicked, this, &TFrmMaster::StartClick);
  connect(&FileAdd, &QAbstractButton::clicked, this, &TFrmMaster::FileAddClick);
  connect(&FileDel, &QAbstractButton::clicked, this, &TFrmMaster::FileDelClick);
  connect(&FolderAdd, &QAbstractButton::clicked, this, &TFrmMaster::FolderAddClick);
  connect(&FolderListClear, &QAbstractButton::clicked, this, &TFrmMaster::FolderListClearClick);
  connect(&scGPCharGlyphButton5, &QAbstractButton::clicked, this,
          [this] { Handle([this] { scGPCharGlyphButton5Click(); }); });
}

void TFrmMaster::SetUpListFile() {
  ListFile.setObjectName(QStringLiteral("ListFile"));
  ListFile.setGeometry(8, 119, 481, 150);
  // Paths read left to right in both variants.
  ListFile.setLayoutDirection(Qt::LeftToRight);
  ListFile.setModel(&source_files_);
  source_files_.SetSelectionModel(ListFile.selectionModel());
  ListFile.setSelectionBehavior(QAbstractItemView::SelectRows);
  ListFile.setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListFile.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  ListFile.setShowGrid(true);
  ListFile.setWordWrap(false);
  ListFile.setSortingEnabled(false);
  // Tab leaves the list for ListFolder instead of walking its cells.
  ListFile.setTabKeyNavigation(false);
  ListFile.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QHeaderView& rows = *ListFile.verticalHeader();
  rows.hide();
  rows.setSectionResizeMode(QHeaderView::Fixed);
  rows.setDefaultSectionSize(ListFile.fontMetrics().height() + 4);

  QHeaderView& columns = *ListFile.horizontalHeader();
  columns.setSectionsClickable(false);
  columns.setHighlightSections(false);
  columns.setStretchLastSection(false);
  columns.setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns.setSectionResizeMode(QHeaderView::Interactive);
  columns.setMinimumSectionSize(std::min(kPathColumnWidths.narrowest, kNameColumnWidths.narrowest));
  columns.setMaximumSectionSize(std::max(kPathColumnWidths.widest, kNameColumnWidths.widest));
  columns.resizeSection(SourceFileModel::kPathColumn, kPathColumnWidths.width);
  columns.resizeSection(SourceFileModel::kNameColumn, kNameColumnWidths.width);
  // Each column has limits of its own; the header knows only one pair for all.
  connect(&columns, &QHeaderView::sectionResized, this,
          [&columns](int section, int /*old_size*/, int new_size) {
            const ColumnWidths& limits =
                section == SourceFileModel::kPathColumn ? kPathColumnWidths : kNameColumnWidths;
            const int allowed = std::clamp(new_size, limits.narrowest, limits.widest);
            if (allowed != new_size) {
              columns.resizeSection(section, allowed);
            }
          });

  // The selection shows only while the list has the focus.
  QPalette palette = ListFile.palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Inactive, QPalette::Base));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Inactive, QPalette::Text));
  ListFile.setPalette(palette);
}

void TFrmMaster::SetUpListFolder() {
  ListFolder.setObjectName(QStringLiteral("ListFolder"));
  ListFolder.setGeometry(8, 286, 481, 233);
  ListFolder.setLayoutDirection(Qt::LeftToRight);
  ListFolder.setModel(&folders_);
  ListFolder.setSelectionMode(QAbstractItemView::SingleSelection);
  ListFolder.setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One line per entry, all of one height: the view need not measure 100,000 rows.
  ListFolder.setUniformItemSizes(true);
  ListFolder.setWordWrap(false);
  // An entry wider than the list is cut at its right edge.
  ListFolder.setTextElideMode(Qt::ElideNone);
  ListFolder.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  setTabOrder(&ListFile, &ListFolder);
  // The first tab stop has the focus when the window is first activated.
  ListFile.setFocus();
}

void TFrmMaster::SetUpProgressBars() {
  const std::pair<QProgressBar*, QRect> bars[] = {{&ProgressBar1, QRect(8, 574, 401, 17)},
                                                  {&ProgressBarFolder, QRect(8, 551, 401, 17)}};
  for (const auto& [bar, place] : bars) {
    bar->setGeometry(place);
    bar->setOrientation(Qt::Horizontal);
    // They fill from left to right in both variants.
    bar->setLayoutDirection(Qt::LeftToRight);
    bar->setFocusPolicy(Qt::NoFocus);
  }
  ProgressBar1.setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBarFolder.setObjectName(QStringLiteral("ProgressBarFolder"));
}

void TFrmMaster::RegisterHotKeys() {
  JvApplicationHotKey1 = RegisterApplicationHotKey(HotKeyCode::F6, this);
  JvApplicationHotKey2 = RegisterApplicationHotKey(HotKeyCode::F7, this);
  if (JvApplicationHotKey1) {
    connect(JvApplicationHotKey1.get(), &ApplicationHotKey::hotKey, this,
            &TFrmMaster::JvApplicationHotKey1HotKey);
  }
  if (JvApplicationHotKey2) {
    connect(JvApplicationHotKey2.get(), &ApplicationHotKey::hotKey, this,
            &TFrmMaster::JvApplicationHotKey2HotKey);
  }
}

void TFrmMaster::ShowViews() {
  source_files_.ShowAppended();
  folders_.ShowAppended();
  folder_progress_.Show();
  file_progress_.Show();
}

template <class Handler>
void TFrmMaster::Handle(Handler&& handler) {
  RunGuarded([this, &handler] {
    // Shows the views when the handler ends, also when it throws: before the
    // failure box opens.
    struct ViewsShownAtEnd {
      TFrmMaster& window;
      ~ViewsShownAtEnd() { window.ShowViews(); }
    } views_shown_at_end{*this};
    handler();
  });
}

void TFrmMaster::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A restore from the task bar is no new showing.
  if (!event->spontaneous()) {
    Handle([this] { FormShow(); });
  }
}

void TFrmMaster::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  const QScreen* monitor = screen();
  if (!isVisible() || monitor == nullptr) {
    return;
  }
  const QRect frame = frameGeometry();
  const core::ScreenRect snapped =
      core::SnapToWorkArea(ScreenRectOf(frame), ScreenRectOf(monitor->availableGeometry()));
  if (snapped.left != frame.left() || snapped.top != frame.top()) {
    move(snapped.left, snapped.top);
  }
}

// FormCreate, Logo_ImageClick and scGPCharGlyphButton5Click: frm_master_startup.cpp.

void TFrmMaster::FormShow() {
  folder_counter_.SetText({});
  file_counter_.SetText({});
}

void TFrmMaster::StartClick() {
  Handle([this] { handlers_.StartClick(); });
}

void TFrmMaster::FileAddClick() {
  Handle([this] { handlers_.FileAddClick(); });
}

void TFrmMaster::FileDelClick() {
  Handle([this] { handlers_.FileDelClick(); });
}

void TFrmMaster::FolderAddClick() {
  Handle([this] { handlers_.FolderAddClick(); });
}

void TFrmMaster::FolderListClearClick() {
  Handle([this] { handlers_.FolderListClearClick(); });
}

void TFrmMaster::JvApplicationHotKey1HotKey() {
  Handle([this] { handlers_.JvApplicationHotKey1HotKey(); });
}

void TFrmMaster::JvApplicationHotKey2HotKey() {
  Handle([this] { handlers_.JvApplicationHotKey2HotKey(); });
}

}  // namespace tressel::ui
