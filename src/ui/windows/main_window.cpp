#include "ui/windows/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMoveEvent>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/screen_snap.h"
#include "core/startup/publisher.h"
#include "ui/dialogs/uncaught_failures.h"
#include "ui/widgets/accessible_interfaces.h"
#include "ui/widgets/dropped_paths.h"
#include "ui/widgets/list_drop_target.h"
#include "ui/widgets/path_editor_delegate.h"
#include "ui/windows/frame_extents.h"
#include "ui/windows/screen_rect_of.h"
#include "ui/windows/window_font.h"

namespace tressel::ui {
namespace {

// Title labels: larger sizes of the window font.
constexpr int kProductNamePixels = 16;
constexpr int kPublisherAddressPixels = 27;

// The source file list's columns: width as designed, narrowest and widest.
struct ColumnWidths {
  int width;
  int narrowest;
  int widest;
};
constexpr ColumnWidths kPathColumnWidths{369, 100, 400};
constexpr ColumnWidths kNameColumnWidths{100, 100, 200};

void setUpButton(GlyphButton& button, const char* name, const QRect& place, const QString& caption,
                 int glyph_number, const QColor& glyph_color) {
  button.setObjectName(QString::fromLatin1(name));
  button.setGeometry(place);
  button.setText(caption);
  button.setGlyphNumber(glyph_number);
  button.setGlyphColor(glyph_color);
}

}  // namespace

MainWindow::MainWindow(const MainWindowDescription& description, QWidget* parent)
    : QWidget(parent),
      m_logo(this),
      m_productName(QStringLiteral("Tressel  "), QRect(64, 76, 230, 19), description.direction,
                    this),
      m_publisherAddress(QString::fromUtf8(core::kPublisherAddress), QRect(95, 26, 175, 33),
                         description.direction, this),
      m_folderCounter(QStringLiteral("M"), description.folderCounterBox, description.direction,
                      this),
      m_folderCounterCaption(description.folderCounterCaption, description.folderCounterCaptionBox,
                             description.direction, this),
      m_fileCounter(QStringLiteral("N"), description.fileCounterBox, description.direction, this),
      m_fileCounterCaption(description.fileCounterCaption, description.fileCounterCaptionBox,
                           description.direction, this),
      m_folderProgressCaption(description.folderProgressCaption,
                              description.folderProgressCaptionBox, description.direction, this),
      m_fileProgressCaption(description.fileProgressCaption, description.fileProgressCaptionBox,
                            description.direction, this),
      m_folderHotKeyHint(description.folderHotKeyHint, description.folderHotKeyHintBox,
                         description.direction, this),
      m_appendHotKeyHint(description.appendHotKeyHint, description.appendHotKeyHintBox,
                         description.direction, this),
      m_startButton(this),
      m_addFilesButton(this),
      m_deleteFilesButton(this),
      m_chooseFolderButton(this),
      m_fileList(this),
      m_folderList(this),
      m_clearFoldersButton(this),
      m_aboutButton(this),
      m_fileProgressBar(this),
      m_folderProgressBar(this),
      m_spokenStatus(this),
      m_fileRowOnFocus(m_fileList),
      m_folderRowOnFocus(m_folderList),
      m_fileDialog(*this, [this] { showViews(); }),
      m_folderBrowser(*this, [this] { showViews(); }),
      m_noticeDialog(this),
      m_description(description),
      m_sourceFiles(description.pathHeader, description.nameHeader),
      // The folder bar moves once per folder, the file bar after every block.
      m_folderProgress(m_folderProgressBar, ProgressBarIndicator::Repaint::EveryChange),
      m_fileProgress(m_fileProgressBar, ProgressBarIndicator::Repaint::AtMostEveryInterval),
      m_folderCount(m_folderCounter, m_folderCounterCaption, m_spokenStatus),
      m_fileCount(m_fileCounter, m_fileCounterCaption, m_spokenStatus),
      m_notices(m_noticeDialog, [this] { showViews(); }),
      m_beyondWindow(*this, m_folderProgressBar, m_notices),
      m_handlers(core::WindowParts{m_sourceFiles, m_folders, m_folderProgress, m_fileProgress,
                                   m_folderCount, m_fileCount, m_beyondWindow, m_fileDialog,
                                   m_folderBrowser, m_clipboard}) {
  installAccessibleInterfaces();
  setUpWindow();
  setUpButtons();
  setUpFileList();
  setUpFolderList();
  setUpProgressBars();
  m_noticeDialog.setCaptions(m_description.notices);
  registerHotKeys();
  handle([this] { onWindowCreated(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::setUpWindow() {
  setObjectName(QStringLiteral("FrmMaster"));
  setWindowTitle(m_description.caption);
  setLayoutDirection(m_description.direction);
  setFont(windowFont(kWindowFontPixels));
  // A fixed single border: title bar, system menu, minimize and close; no
  // maximize, no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth, kClientHeight);

  m_logo.setObjectName(QStringLiteral("Logo_Image"));
  m_logo.setGeometry(300, 8, 136, 105);
  m_logo.setLogo(QPixmap(QStringLiteral(":/images/publisher_logo.png")));
  // Read as a button named by the address it opens.
  m_logo.setPressable(true);
  // Alt+Home is the browsers' key for the home page: here the publisher's.
  m_logo.setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
  m_logo.setAccessibleName(QString::fromUtf8(core::kPublisherUrl));
  m_logo.setAccessibleDescription(m_description.logoDescription);
  // Through the failure guard, like every other handler.
  connect(&m_logo, &LogoImage::clicked, this, [this] { handle([this] { onLogoClicked(); }); });

  m_productName.setObjectName(QStringLiteral("Title2_Label"));
  paintTitle(m_productName, kProductNamePixels);
  m_publisherAddress.setObjectName(QStringLiteral("Title1_Label"));
  paintTitle(m_publisherAddress, kPublisherAddressPixels);

  const std::pair<AutoSizeLabel*, const char*> labels[] = {
      {&m_folderCounter, "Label1"},         {&m_folderCounterCaption, "Label2"},
      {&m_fileCounter, "Label3"},           {&m_fileCounterCaption, "Label4"},
      {&m_folderProgressCaption, "Label5"}, {&m_fileProgressCaption, "Label6"},
      {&m_folderHotKeyHint, "Label7"},      {&m_appendHotKeyHint, "Label8"}};
  for (const auto& [label, name] : labels) {
    label->setObjectName(QString::fromLatin1(name));
  }

  // Centred on the screen by its frame.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    centreFrameOn(*this, screen->geometry());
  }
}

void MainWindow::setUpButtons() {
  const MainWindowDescription& d = m_description;
  setUpButton(m_startButton, "Start", QRect(503, 534, 147, 57), d.start, 309, QColor(0, 128, 0));
  setUpButton(m_addFilesButton, "FileAdd", QRect(505, 133, 147, 57), d.addFiles, 85,
              QColor(0, 128, 128));
  setUpButton(m_deleteFilesButton, "FileDel", QRect(505, 196, 147, 57), d.deleteFiles, 86,
              QColor(128, 0, 0));
  setUpButton(m_chooseFolderButton, "FolderAdd", QRect(505, 325, 147, 57), d.chooseFolder, 124,
              QColor(128, 0, 128));
  setUpButton(m_clearFoldersButton, "FolderListClear", QRect(505, 388, 147, 57), d.clearFolders, 20,
              QColor(128, 128, 0));
  setUpButton(m_aboutButton, "scGPCharGlyphButton5", QRect(505, 26, 147, 57), d.about, 90,
              QColor(128, 128, 0));

  // Each command's key is the button's own, so that it is the button's key binding
  // for assistive technology and does just what a click does. They reach the
  // buttons from anywhere in the window, since the buttons never take the focus.
  // None is a key the lists edit or move with (F2, arrows, Home, End, letters), and
  // F6 and F7 stay the hot keys'.
  const std::pair<GlyphButton*, QKeySequence> keys[] = {
      {&m_addFilesButton, QKeySequence(QKeySequence::Open)},
      {&m_deleteFilesButton, QKeySequence(QKeySequence::Delete)},
      {&m_chooseFolderButton, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
      {&m_clearFoldersButton, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)},
      {&m_startButton, QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {&m_aboutButton, QKeySequence(QKeySequence::HelpContents)},
  };
  for (const auto& [button, key] : keys) {
    button->setShortcut(key);  // after setText, which would set a mnemonic in its place
  }

  connect(&m_startButton, &QAbstractButton::clicked, this, &MainWindow::onStartClicked);
  connect(&m_addFilesButton, &QAbstractButton::clicked, this, &MainWindow::onAddFilesClicked);
  connect(&m_deleteFilesButton, &QAbstractButton::clicked, this, &MainWindow::onDeleteFilesClicked);
  connect(&m_chooseFolderButton, &QAbstractButton::clicked, this,
          &MainWindow::onChooseFolderClicked);
  connect(&m_clearFoldersButton, &QAbstractButton::clicked, this,
          &MainWindow::onClearFoldersClicked);
  connect(&m_aboutButton, &QAbstractButton::clicked, this,
          [this] { handle([this] { onAboutClicked(); }); });
}

void MainWindow::setUpFileList() {
  m_fileList.setObjectName(QStringLiteral("ListFile"));
  m_fileList.setGeometry(8, 119, 481, 150);
  // Paths read left to right in both variants.
  m_fileList.setLayoutDirection(Qt::LeftToRight);
  m_fileList.setModel(&m_sourceFiles);
  m_fileRowOnFocus.followRowsOf(m_sourceFiles);
  m_sourceFiles.setSelectionModel(m_fileList.selectionModel());
  m_fileList.setSelectionBehavior(QAbstractItemView::SelectRows);
  m_fileList.setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_fileList.setEditTriggers(QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed);
  m_fileList.setItemDelegate(new PathEditorDelegate(m_description.direction, &m_fileList));
  m_fileList.setShowGrid(true);
  m_fileList.setWordWrap(false);
  m_fileList.setSortingEnabled(false);
  // Tab leaves the list for the folder list instead of walking its cells.
  m_fileList.setTabKeyNavigation(false);
  m_fileList.setAccessibleName(m_description.fileListName);
  m_fileList.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QHeaderView& rows = *m_fileList.verticalHeader();
  rows.hide();
  rows.setSectionResizeMode(QHeaderView::Fixed);
  rows.setDefaultSectionSize(m_fileList.fontMetrics().height() + 4);

  QHeaderView& columns = *m_fileList.horizontalHeader();
  columns.setSectionsClickable(false);
  columns.setHighlightSections(false);
  columns.setStretchLastSection(false);
  // Absolute: Qt's right-to-left catalogue turns the application's direction, which the
  // header's painter would otherwise follow.
  columns.setDefaultAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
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

  // Files dropped from a file manager are added as if chosen in the file dialog;
  // a folder among them refuses the whole drop.
  new ListDropTarget(m_fileList, [this](const QMimeData& dragged) -> std::function<void()> {
    const std::optional<DroppedPaths> dropped = droppedPaths(dragged);
    if (!dropped || dropped->files.isEmpty() || !dropped->folders.isEmpty()) {
      return {};
    }
    std::vector<std::string> files;
    for (const QString& file : dropped->files) {
      files.push_back(file.toStdString());
    }
    return [this, files = std::move(files)] {
      handle([this, files] { m_handlers.AppendFiles(files); });
    };
  });

  // The selection shows only while the list has the focus.
  QPalette palette = m_fileList.palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Inactive, QPalette::Base));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Inactive, QPalette::Text));
  m_fileList.setPalette(palette);
}

void MainWindow::setUpFolderList() {
  m_folderList.setObjectName(QStringLiteral("ListFolder"));
  m_folderList.setGeometry(8, 286, 481, 233);
  m_folderList.setLayoutDirection(Qt::LeftToRight);
  m_folderList.setModel(&m_folders);
  m_folderRowOnFocus.followRowsOf(m_folders);
  m_folderList.setSelectionMode(QAbstractItemView::SingleSelection);
  m_folderList.setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One line per entry, all of one height: the view need not measure 100,000 rows.
  m_folderList.setUniformItemSizes(true);
  m_folderList.setWordWrap(false);
  // An entry wider than the list is cut at its right edge.
  m_folderList.setTextElideMode(Qt::ElideNone);
  m_folderList.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_folderList.setAccessibleName(m_description.folderListName);
  // Delete deletes the selected source files; in the folder list, where it would
  // act on a selection the user cannot see, it does nothing.
  m_folderList.installEventFilter(this);

  // One folder dropped from a file manager is listed as if chosen in the folder
  // browser; anything else is refused.
  new ListDropTarget(m_folderList, [this](const QMimeData& dragged) -> std::function<void()> {
    const std::optional<DroppedPaths> dropped = droppedPaths(dragged);
    if (!dropped || !dropped->files.isEmpty() || dropped->folders.size() != 1) {
      return {};
    }
    return [this, folder = dropped->folders.front().toStdString()] {
      handle([this, folder] { m_handlers.ListFolder(folder); });
    };
  });

  setTabOrder(&m_fileList, &m_folderList);
  // The first tab stop has the focus when the window is first activated.
  m_fileList.setFocus();
}

void MainWindow::setUpProgressBars() {
  const std::pair<QProgressBar*, QRect> bars[] = {{&m_fileProgressBar, QRect(8, 574, 401, 17)},
                                                  {&m_folderProgressBar, QRect(8, 551, 401, 17)}};
  for (const auto& [bar, place] : bars) {
    bar->setGeometry(place);
    bar->setOrientation(Qt::Horizontal);
    // They fill from left to right in both variants.
    bar->setLayoutDirection(Qt::LeftToRight);
    bar->setFocusPolicy(Qt::NoFocus);
  }
  m_fileProgressBar.setObjectName(QStringLiteral("ProgressBar1"));
  m_folderProgressBar.setObjectName(QStringLiteral("ProgressBarFolder"));
  // Named by the captions beside them.
  m_fileProgressBar.setAccessibleName(m_fileProgressCaption.text());
  m_folderProgressBar.setAccessibleName(m_folderProgressCaption.text());
  // A run sets the bars as it goes: there the window answers between blocks.
  for (ProgressBarIndicator* indicator : {&m_fileProgress, &m_folderProgress}) {
    indicator->setAfterChange([this] { answerWhileRunning(); });
  }
}

void MainWindow::registerHotKeys() {
  m_folderHotKey = registerApplicationHotKey(HotKeyCode::F6, this);
  m_appendHotKey = registerApplicationHotKey(HotKeyCode::F7, this);
  if (m_folderHotKey) {
    connect(m_folderHotKey.get(), &ApplicationHotKey::hotKey, this, &MainWindow::onFolderHotKey);
  }
  if (m_appendHotKey) {
    connect(m_appendHotKey.get(), &ApplicationHotKey::hotKey, this, &MainWindow::onAppendHotKey);
  }
}

void MainWindow::showViews() {
  m_sourceFiles.showAppended();
  m_folders.showAppended();
  m_folderProgress.repaintNow();
  m_fileProgress.repaintNow();
}

template <class Handler>
void MainWindow::handle(Handler&& handler) {
  // A notice of the run is modal: what arrives while it is open acts at once, as it
  // did while the run held the window.
  if (m_running && QApplication::activeModalWidget() == nullptr) {
    m_waitingForRun.emplace_back(std::forward<Handler>(handler));
    return;
  }
  runGuarded([this, &handler] {
    // Shows the views when the handler ends, also when it throws: before the
    // failure box opens.
    struct ViewsShownAtEnd {
      MainWindow& window;
      ~ViewsShownAtEnd() { window.showViews(); }
    } views_shown_at_end{*this};
    handler();
  });
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A restore from the task bar is no new showing.
  if (!event->spontaneous()) {
    handle([this] { onWindowShown(); });
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_folderList && event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
    event->accept();  // the list's own key, which it ignores
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  const QScreen* monitor = screen();
  if (!isVisible() || monitor == nullptr) {
    return;
  }
  const QRect frame = frameGeometry();
  const core::ScreenRect snapped =
      core::SnapToWorkArea(screenRectOf(frame), screenRectOf(monitor->availableGeometry()));
  if (snapped.left != frame.left() || snapped.top != frame.top()) {
    move(snapped.left, snapped.top);
  }
}

// onWindowCreated, onLogoClicked and onAboutClicked: main_window_startup.cpp.

void MainWindow::onWindowShown() {
  m_folderCount.SetText({});
  m_fileCount.SetText({});
}

void MainWindow::onStartClicked() {
  handle([this] {
    m_running = true;
    m_beyondWindow.runStarted();
    struct RunEnds {
      bool& running;
      RunBeyondWindow& beyond;
      ~RunEnds() {
        running = false;
        beyond.runEnded();
      }
    } const run_ends{m_running, m_beyondWindow};
    m_sinceAnswered.start();
    m_handlers.Start();
  });
  runWhatWaitedForTheRun();
}

void MainWindow::answerWhileRunning() {
  // A screen reader asks a dozen questions or more about each change of a bar, one
  // after the other, each answered here: often enough that it keeps up with the
  // run, seldom enough that the run pays about one per cent for it.
  constexpr int kAnswerIntervalMs = 2;
  if (!m_running || m_sinceAnswered.elapsed() < kAnswerIntervalMs ||
      QApplication::activeModalWidget() != nullptr) {
    return;
  }
  // The folder bar changes once a folder: what it could not tell then is told now.
  m_folderProgress.announceIfDue();
  m_fileProgress.announceIfDue();
  // Paints, the window manager's pings, assistive technology's questions; keys and
  // clicks wait in the queue.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m_sinceAnswered.start();
}

void MainWindow::runWhatWaitedForTheRun() {
  while (!m_running && !m_waitingForRun.empty()) {
    std::function<void()> next = std::move(m_waitingForRun.front());
    m_waitingForRun.erase(m_waitingForRun.begin());
    handle(std::move(next));
  }
  if (!m_running && m_closeWhenRunEnds) {
    m_closeWhenRunEnds = false;
    close();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_running) {
    // No copy is left half made: the window closes once the run has ended.
    m_closeWhenRunEnds = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void MainWindow::onAddFilesClicked() {
  handle([this] { m_handlers.AddFiles(); });
}

void MainWindow::onDeleteFilesClicked() {
  handle([this] { m_handlers.DeleteSelectedFiles(); });
}

void MainWindow::onChooseFolderClicked() {
  handle([this] { m_handlers.ChooseFolder(); });
}

void MainWindow::onClearFoldersClicked() {
  handle([this] { m_handlers.ClearFolders(); });
}

void MainWindow::onFolderHotKey() {
  handle([this] { m_handlers.ListClipboardFolder(); });
}

void MainWindow::onAppendHotKey() {
  handle([this] { m_handlers.AppendClipboardText(); });
}

void MainWindow::takePaths(const std::vector<std::string>& paths,
                           std::optional<std::int64_t> started) {
  handle([this, paths, started] { m_handlers.TakePaths(paths, started); });
}

}  // namespace tressel::ui
