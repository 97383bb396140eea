// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>

#include "EchoBatch.h"
#include "GrowingClient.h"
#include "GuardedHandler.h"
#include "HostEntry.h"
#include "IcmpRights.h"
#include "InputQuery.h"
#include "ListFile.h"
#include "PendingOutput.h"
#include "RepaintThrottle.h"
#include "ReplyLine.h"
#include "ShownText.h"
#include "TextFit.h"
#include "WindowColours.h"
#include "WindowPlacement.h"
#include "WindowProcScrollBar.h"

int TimeoutCount = 0;

namespace {

constexpr int kReplyWaitMs = 3000;
constexpr int kListItemHeight = 19;
// Client area that holds the layout below the menu bar (96-dpi pixels).
constexpr int kClientWidth = 432;
constexpr int kClientHeight = 417;
// Where the window opens when the screen has room for it there.
constexpr QPoint kWindowPosition(322, 109);

// Rows of a fixed height, so that row k of the two lists stand side by side.
// A row asks for no width of its own: each is as wide as the list, and one
// too long for it is cut with an ellipsis, its tooltip showing it whole.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& /*AOption*/, const QModelIndex& /*AIndex*/) const override {
        return {1, kListItemHeight};
    }
    bool helpEvent(QHelpEvent* AEvent, QAbstractItemView* AView, const QStyleOptionViewItem& AOption,
                   const QModelIndex& AIndex) override {
        if (AEvent->type() != QEvent::ToolTip || !AIndex.isValid())
            return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
        const QString text = AIndex.data(Qt::DisplayRole).toString();
        const QSize needed = QStyledItemDelegate::sizeHint(AOption, AIndex);
        if (needed.width() > AOption.rect.width())
            QToolTip::showText(AEvent->globalPos(), text, AView, AOption.rect);
        else
            QToolTip::hideText();
        return true;
    }
};

// Disables a control for as long as it lives, and enables it again however
// the block that made it is left. Through the throttle: during a run the
// control shows the state it has whenever anything can see it.
class TDisabledWhileAlive {
public:
    TDisabledWhileAlive(TRepaintThrottle& AThrottle, QWidget* AControl) : FThrottle(AThrottle), FControl(AControl) {
        FThrottle.SetEnabled(FControl, false);
    }
    ~TDisabledWhileAlive() { FThrottle.SetEnabled(FControl, true); }
    TDisabledWhileAlive(const TDisabledWhileAlive&) = delete;
    TDisabledWhileAlive& operator=(const TDisabledWhileAlive&) = delete;

private:
    TRepaintThrottle& FThrottle;
    QWidget* FControl;
};

// While a run waits in a pump (a dialog opened from it, say), what arrives
// for its requests is still read and filed at the time it comes.
class TDrainWhilePumping {
public:
    TDrainWhilePumping(TEchoBatch& ABatch) {
        FTimer.setInterval(kDrainEveryMs);
        QObject::connect(&FTimer, &QTimer::timeout, [&ABatch] { ABatch.Drain(); });
        FTimer.start();
    }

private:
    static constexpr int kDrainEveryMs = 10;
    QTimer FTimer;
};

// Byte-exact entries: an entry whose bytes are not valid UTF-8, or that is too
// long to show whole, keeps them here.
constexpr int kEntryBytesRole = Qt::UserRole + 1;

QFont MakeFont(const char* AFamily, int APixelHeight, bool ABold) {
    QFont font(QString::fromLatin1(AFamily));
    font.setPixelSize(APixelHeight);
    font.setBold(ABold);
    return font;
}

QString FromBytes(const std::string& ABytes) {
    return QString::fromUtf8(ABytes.data(), static_cast<qsizetype>(ABytes.size()));
}

std::string ToBytes(const QString& AText) {
    const QByteArray bytes = AText.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QPushButton* MakeButton(QWidget* AParent, const char* ACaption, QRect AGeometry) {
    auto* button = new QPushButton(QString::fromLatin1(ACaption), AParent);
    button->setGeometry(AGeometry);
    button->setFont(MakeFont("Times New Roman", 16, true));
    button->setAutoDefault(true);  // Return on the focused button presses it, as Space does
    return button;
}

QListWidget* MakeListBox(QWidget* AParent, QRect AGeometry) {
    auto* list = new QListWidget(AParent);
    list->setGeometry(AGeometry);
    list->setFont(MakeFont("Times New Roman", 16, false));
    list->setUniformItemSizes(true);
    list->setItemDelegate(new TFixedRowDelegate(list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    FIcmpClient = std::make_unique<TIdIcmpClient>();
    BuildControls();
    BuildMenu();
    FitOnScreen();
    SetTabOrder();
    ConnectHandlers();
    FOutput = std::make_unique<TPendingOutput>(Memo1, ListBoxStatus);
    FRepaintThrottle = std::make_unique<TRepaintThrottle>(this);
    FRepaintThrottle->BeforeShow = [this] { FOutput->Flush(); };
    InstallScrollCoupling();
}

TForm1::~TForm1() {
    // The controls outlive this object's members while the base class tears
    // them down: take our handler out from in front of the host list first.
    if (auto* bar = dynamic_cast<TWindowProcScrollBar*>(ListBoxAlias_IP->verticalScrollBar())) {
        disconnect(bar, nullptr, this, nullptr);
        bar->WindowProc = SavedAliasListProc;
    }
}

void TForm1::BuildControls() {
    setWindowTitle(QStringLiteral("Quorvane"));
    setFont(MakeFont("MS Sans Serif", 11, false));
    auto* client = new TGrowingClient(QSize(kClientWidth, kClientHeight), this);
    FClient = client;
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Button);  // the button-face colour
    setCentralWidget(client);

    Memo1 = new QPlainTextEdit(client);
    Memo1->setGeometry(24, 288, 385, 113);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setBackgroundRole(QPalette::ToolTipBase);
    Memo1->setTabChangesFocus(true);

    btnPingAll = MakeButton(client, "Ping All", {312, 177, 100, 33});
    IdIcmpClient1 = FIcmpClient.get();
    ListBoxAlias_IP = MakeListBox(client, {24, 40, 208, 233});
    btnAdd = MakeButton(client, "Add", {312, 111, 100, 33});
    btnExit = MakeButton(client, "Exit", {312, 243, 100, 33});
    btnDelete = MakeButton(client, "Delete", {312, 144, 100, 33});
    btnSave = MakeButton(client, "Save list", {312, 210, 100, 33});
    ListBoxStatus = MakeListBox(client, {232, 40, 57, 233});
    ListBoxStatus->setFocusPolicy(Qt::StrongFocus);

    Label1 = new QLabel(QStringLiteral("Alias & IP/Domain Name"), client);
    Label1->setGeometry(24, 16, 201, 16);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(MakeFont("MS Sans Serif", 15, true));
    Label2 = new QLabel(QStringLiteral("Status"), client);
    Label2->setGeometry(240, 16, 44, 16);
    Label2->setFont(MakeFont("MS Sans Serif", 13, true));

    GroupBox1 = new QGroupBox(client);
    GroupBox1->setGeometry(304, 24, 113, 73);
    Edit1 = new QLineEdit(QStringLiteral("127.0.0.1"), GroupBox1);
    Edit1->setGeometry(8, 16, 97, 21);
    btnPing = MakeButton(GroupBox1, "Ping", {8, 40, 97, 25});

    // Where the layout's fonts are missing, what their stand-ins would clip
    // gets room.
    WidenToText(Label1);
    WidenToText(Label2);
    FitLineInLog(Memo1, QString::fromLatin1(kEndLine));

    // The window grows: the lists downwards, the log in both directions; the
    // buttons and the address box stay against the right and top edges.
    client->Anchor(Label1, TAnchor::HostHeading);
    client->Anchor(Label2, TAnchor::StatusHeading);
    client->Anchor(ListBoxAlias_IP, TAnchor::HostList);
    client->Anchor(ListBoxStatus, TAnchor::StatusColumn);
    client->Anchor(Memo1, TAnchor::Log);
    for (QWidget* control : std::initializer_list<QWidget*>{GroupBox1, btnAdd, btnDelete, btnPingAll, btnSave, btnExit})
        client->Anchor(control, TAnchor::Right);
    FSmallestClient = SmallestClient(client->size(), ListBoxAlias_IP->geometry(), Memo1->geometry());

    ApplyColours();
    NameForAssistiveTools();
}

void TForm1::FitOnScreen() {
    // Opens at the layout's size, and where the screen's available area is
    // smaller, at the largest size within it.
    resize(sizeHint());
    ShrinkToRoom(RoomOnScreen(this, kWindowPosition));
    MoveOnScreen(this, kWindowPosition);
}

void TForm1::ShrinkToRoom(const QSize& ARoom) {
    // The lists and the log give up what is missing, the buttons nothing;
    // the size they come to is then the least the window can be made.
    if (!ARoom.isValid() || (ARoom.width() >= width() && ARoom.height() >= height())) return;
    const QSize missing = (size() - ARoom).expandedTo(QSize(0, 0));
    const QSize client = (FClient->size() - missing).expandedTo(FSmallestClient).boundedTo(FClient->minimumSize());
    FClient->setMinimumSize(client);
    layout()->activate();  // the window's own least size follows at once
    resize(size() - (FClient->size() - client));
}

void TForm1::moveEvent(QMoveEvent* AEvent) {
    QMainWindow::moveEvent(AEvent);
    // A window manager tells its decorations only once the window is shown.
    // The first move that comes with them, where they put the window over
    // the edge of the available area, fits it again with them counted; once,
    // for after that where the window is is the user's business.
    if (FFrameFitted || frameGeometry().size() == geometry().size()) return;
    FFrameFitted = true;
    const QScreen* shownOn = screen();
    if (!shownOn || isMaximized() || isFullScreen() || shownOn->availableGeometry().contains(frameGeometry())) return;
    ShrinkToRoom(shownOn->availableGeometry().size() - (frameGeometry().size() - geometry().size()));
    MoveOnScreen(this, frameGeometry().topLeft());
}

void TForm1::ApplyColours() {
    // The layout fixes the host list's paper, so the ink on it is fixed too.
    // The status column and the log take system colours: paper and ink both
    // come from the palette, whatever the desktop's theme.
    const QPalette desktop = palette();
    QPalette hosts = ListBoxAlias_IP->palette();
    hosts.setColor(QPalette::Base, kHostListPaper);
    hosts.setColor(QPalette::Text, kHostListInk);
    ListBoxAlias_IP->setPalette(hosts);

    QPalette status = ListBoxStatus->palette();
    status.setColor(QPalette::Base, CaptionGradientColour(desktop));
    status.setColor(QPalette::Text, desktop.color(QPalette::Text));
    ListBoxStatus->setPalette(status);

    QPalette log = Memo1->palette();
    log.setColor(QPalette::Base, desktop.color(QPalette::ToolTipBase));
    log.setColor(QPalette::Text, desktop.color(QPalette::ToolTipText));
    Memo1->setPalette(log);
}

void TForm1::changeEvent(QEvent* AEvent) {
    // A theme switched while the window is open: the colours taken from the
    // palette follow it.
    if (AEvent->type() == QEvent::PaletteChange) ApplyColours();
    QMainWindow::changeEvent(AEvent);
}

void TForm1::NameForAssistiveTools() {
    // What a screen reader announces for the controls whose purpose their
    // contents do not say: the heading above them where the layout has one.
    ListBoxAlias_IP->setAccessibleName(Label1->text());
    ListBoxAlias_IP->setAccessibleDescription(QStringLiteral("The hosts to ping, one per row: alias and address"));
    ListBoxStatus->setAccessibleName(Label2->text());
    ListBoxStatus->setAccessibleDescription(
        QStringLiteral("On or Off for the host in the same row of the host list, from the last Ping All"));
    Edit1->setAccessibleName(QStringLiteral("Address to ping"));
    Edit1->setAccessibleDescription(
        QStringLiteral("The IPv4 address or host name that Ping sends three echo requests to"));
    Memo1->setAccessibleName(QStringLiteral("Log"));
    Memo1->setAccessibleDescription(QStringLiteral("One line per echo request: each reply or time-out"));
}

void TForm1::BuildMenu() {
    MainMenu1 = menuBar();
    F1 = MainMenu1->addMenu(QStringLiteral("File"));
    Exit1 = F1->addAction(QStringLiteral("Exit"));
    Function1 = MainMenu1->addMenu(QStringLiteral("Function"));
    Add1 = Function1->addAction(QStringLiteral("Add"));
    Delete1 = Function1->addAction(QStringLiteral("Delete"));
    SaveList1 = Function1->addAction(QStringLiteral("Save List"));
    N1 = Function1->addSeparator();
    PingAll1 = Function1->addAction(QStringLiteral("Ping All"));
    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    About1 = Help1->addAction(QStringLiteral("About"));
    // The one command without a button: the keyboard reaches it by the
    // usual help key. The others have the keys the menu shows beside them.
    About1->setShortcut(QKeySequence::HelpContents);
    SaveList1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Add1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    PingAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TForm1::SetTabOrder() {
    // Tab order of the layout: Memo1, btnPingAll, host list, Add, Exit, Delete,
    // Save, status column, then the group with its edit box and Ping button.
    const QList<QWidget*> order = {Memo1,     btnPingAll, ListBoxAlias_IP, btnAdd, btnExit,
                                   btnDelete, btnSave,    ListBoxStatus,   Edit1,  btnPing};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

void TForm1::ConnectHandlers() {
    auto onClick = [this](QPushButton* AButton, void (TForm1::*AHandler)(QObject*)) {
        connect(AButton, &QPushButton::clicked, this, GuardedHandler(this, AHandler, AButton));
    };
    onClick(btnPing, &TForm1::btnPingClick);
    onClick(btnPingAll, &TForm1::btnPingAllClick);
    onClick(btnAdd, &TForm1::btnAddClick);
    onClick(btnDelete, &TForm1::btnDeleteClick);
    onClick(btnSave, &TForm1::btnSaveClick);
    onClick(btnExit, &TForm1::btnExitClick);

    auto onTrigger = [this](QAction* AAction, void (TForm1::*AHandler)(QObject*)) {
        connect(AAction, &QAction::triggered, this, GuardedHandler(this, AHandler, AAction));
    };
    onTrigger(Exit1, &TForm1::Exit1Click);
    onTrigger(Add1, &TForm1::Add1Click);
    onTrigger(Delete1, &TForm1::Delete1Click);
    onTrigger(SaveList1, &TForm1::SaveList1Click);
    onTrigger(PingAll1, &TForm1::PingAll1Click);
    onTrigger(About1, &TForm1::About1Click);

    // Return in the address box pings it, and the Delete key in the host list
    // deletes the selected host: each as its button would, disabled or not.
    connect(Edit1, &QLineEdit::returnPressed, btnPing, &QPushButton::click);
    auto* deleteKey = new QShortcut(QKeySequence::Delete, ListBoxAlias_IP, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, btnDelete, &QPushButton::click);

    IdIcmpClient1->OnReply = [this](TComponent* ASender, const TReplyStatus& AReplyStatus) {
        IdIcmpClient1Reply(ASender, AReplyStatus);
    };
}

// ---- Scroll coupling: what the user does to the host list's vertical scroll
// bar (arrows, track, thumb, the wheel over the list) is done to the status
// column too. Programmatic and keyboard scrolls are not scroll-bar actions and
// stay with the host list.

void TForm1::InstallScrollCoupling() {
    auto* bar = new TWindowProcScrollBar(ListBoxAlias_IP);
    ListBoxAlias_IP->setVerticalScrollBar(bar);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int AAction) {
        if (FInAliasListProc) FHostScrollActions.push_back(AAction);
    });
    SavedAliasListProc = bar->WindowProc;
    bar->WindowProc = [this](QEvent* AMessage) { return AliasListWindowProc(AMessage); };
}

bool TForm1::AliasListWindowProc(QEvent* Message) {
    // The host list handles the event first, as it would without us.
    const bool wasInProc = FInAliasListProc;
    FInAliasListProc = true;
    const bool result = SavedAliasListProc(Message);
    FInAliasListProc = wasInProc;
    if (wasInProc || FHostScrollActions.empty()) return result;

    std::vector<int> actions;
    actions.swap(FHostScrollActions);
    QScrollBar* hostBar = ListBoxAlias_IP->verticalScrollBar();
    QScrollBar* statusBar = ListBoxStatus->verticalScrollBar();
    for (int action : actions) {
        if (action == QAbstractSlider::SliderMove)
            statusBar->setSliderPosition(hostBar->sliderPosition());  // thumb drag and wheel
        else
            statusBar->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
    }
    return result;
}

// ---- Host list

std::string TForm1::HostEntryAt(int AIndex) const {
    const QListWidgetItem* item = ListBoxAlias_IP->item(AIndex);
    if (!item) return {};
    const QVariant bytes = item->data(kEntryBytesRole);
    if (bytes.isValid()) {
        const QByteArray raw = bytes.toByteArray();
        return std::string(raw.constData(), static_cast<size_t>(raw.size()));
    }
    return ToBytes(item->text());
}

std::vector<std::string> TForm1::HostEntries() const {
    std::vector<std::string> entries;
    const int count = ListBoxAlias_IP->count();
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) entries.push_back(HostEntryAt(i));
    return entries;
}

void TForm1::AppendHostEntries(std::vector<std::string> AEntries) {
    // One batch: the view is told of all the rows at once and lays them out
    // once, not once per entry.
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(AEntries.size()));
    std::vector<std::pair<int, QByteArray>> exactBytes;
    const int first = ListBoxAlias_IP->count();
    for (auto& entry : AEntries) {
        const QByteArray bytes(entry.data(), static_cast<qsizetype>(entry.size()));
        std::string().swap(entry);  // the list's largest load holds each entry only once at a time
        const int row = first + static_cast<int>(shown.size());
        shown << ShownText(bytes);
        // A row cut short, or not UTF-8, does not give its bytes back: the item keeps them.
        if (bytes.size() > kShownTextLimit || shown.back().toUtf8() != bytes) exactBytes.emplace_back(row, bytes);
    }
    std::vector<std::string>().swap(AEntries);
    ListBoxAlias_IP->addItems(shown);
    for (const auto& [row, bytes] : exactBytes) ListBoxAlias_IP->item(row)->setData(kEntryBytesRole, bytes);
}

void TForm1::btnAddClick(QObject* /*Sender*/) {
    // Before the dialogs, so that nothing is typed for nothing.
    if (const std::string refusal = AddRefusal(static_cast<size_t>(ListBoxAlias_IP->count())); !refusal.empty()) {
        ShowWarning(refusal);
        return;
    }
    const QString caption = QStringLiteral("Add new computer");
    const QString alias = InputQuery(this, caption, QStringLiteral("Alias"), QString());
    const QString address = InputQuery(this, caption, QStringLiteral("IP Address"), QString());
    const std::string entry = MakeHostEntry(ToBytes(alias), ToBytes(address));
    if (!entry.empty()) AppendHostEntries({entry});
}

void TForm1::btnDeleteClick(QObject* /*Sender*/) {
    const int selected = ListBoxAlias_IP->currentRow();
    if (selected < 0 || !ListBoxAlias_IP->currentItem() || !ListBoxAlias_IP->currentItem()->isSelected()) return;
    delete ListBoxAlias_IP->takeItem(selected);
    ListBoxAlias_IP->setCurrentRow(-1);
}

// ---- List file

void TForm1::FormCreate(QObject* /*Sender*/) {
    TListLoad load = LoadListFile();
    FSaveRefusal = std::move(load.SaveRefusal);
    AppendHostEntries(std::move(load.Entries));
    if (!load.Warning.empty()) ShowWarning(load.Warning);
}

void TForm1::CheckIcmpRights() {
    const std::string warning = IcmpRightsWarningFor(IdIcmpClient1->Access);
    if (!warning.empty()) ShowWarning(warning);
}

void TForm1::btnSaveClick(QObject* /*Sender*/) {
    const std::string failure = FSaveRefusal.empty() ? SaveListFile(HostEntries()) : FSaveRefusal;
    if (!failure.empty()) ShowWarning(failure);
}

void TForm1::ShowWarning(const std::string& AText) {
    QMessageBox::warning(this, QApplication::applicationDisplayName(), FromBytes(AText));
}

// ---- Log and ping commands

void TForm1::AppendLogLine(const std::string& ALine) {
    FOutput->AppendLog(ShownText(QByteArrayView(ALine.data(), static_cast<qsizetype>(ALine.size()))),
                       FRepaintThrottle->Running());
}

void TForm1::PumpMessages() { FRepaintThrottle->Pump(); }

void TForm1::IdIcmpClient1Reply(TComponent* /*ASender*/, const TReplyStatus& AReplyStatus) {
    if (IsTimeOut(AReplyStatus)) ++TimeoutCount;
    AppendLogLine(ReplyLine(AReplyStatus));
}

void TForm1::btnPingClick(QObject* /*Sender*/) {
    const std::string host = ToBytes(Edit1->text());
    {
        TDisabledWhileAlive disabled(*FRepaintThrottle, btnPing);
        AppendLogLine(PingingLine(host));
        TRepaintThrottle::TRun run(*FRepaintThrottle);
        for (int i = 0; i < 3 && !FEnding; ++i) {
            // Set before every exchange: a command run from the pump below
            // (a Ping All) points the client at its own hosts.
            IdIcmpClient1->ReceiveTimeout = kReplyWaitMs;
            IdIcmpClient1->Host = host;
            try {
                IdIcmpClient1->EchoExchange("", 0);
                PumpMessages();
            } catch (...) {
                AppendLogLine(kTimedOutLine);
            }
        }
    }
    AppendLogLine(kEndLine);
}

void TForm1::btnPingAllClick(QObject* /*Sender*/) {
    FOutput->Flush();  // rows held by a run below us go in before the column is emptied
    ListBoxStatus->clear();
    TRepaintThrottle::TRun run(*FRepaintThrottle);
    // The requests of the hosts ahead leave while this run waits for the
    // host in turn; the log and the column still come in list order.
    // While it waits for a host (a silent one takes the whole time-out), the
    // hosts done so far are shown.
    TEchoBatch batch(
        *IdIcmpClient1,
        [this](size_t AIndex, std::string& AAddress) {
            if (AIndex >= static_cast<size_t>(ListBoxAlias_IP->count())) return false;
            AAddress = ExtractAddress(HostEntryAt(static_cast<int>(AIndex)));
            return true;
        },
        [this] { FRepaintThrottle->ShowNow(); });
    TDrainWhilePumping drain(batch);
    for (int i = 0; i < ListBoxAlias_IP->count() && !FEnding; ++i) {
        TimeoutCount = 0;
        // Off when this host's own exchange timed out or failed; a ping started
        // from the pump cannot change that verdict.
        bool off = true;
        {
            TDisabledWhileAlive disabled(*FRepaintThrottle, btnPingAll);
            const std::string address = ExtractAddress(HostEntryAt(i));
            AppendLogLine(PingingLine(address));
            IdIcmpClient1->ReceiveTimeout = kReplyWaitMs;
            IdIcmpClient1->Host = address;
            try {
                batch.Exchange(static_cast<size_t>(i), address);
                off = IsTimeOut(IdIcmpClient1->LastStatus);
                PumpMessages();
            } catch (...) {
                off = true;
                AppendLogLine(kTimedOutLine);
                ++TimeoutCount;
            }
        }
        FOutput->AppendStatus(off ? QStringLiteral("Off") : QStringLiteral("On"), FRepaintThrottle->Running());
        AppendLogLine(kEndLine);
        PumpMessages();
    }
}

// ---- Menu and program end

void TForm1::Add1Click(QObject* Sender) { btnAddClick(Sender); }
void TForm1::Delete1Click(QObject* Sender) { btnDeleteClick(Sender); }
void TForm1::SaveList1Click(QObject* Sender) { btnSaveClick(Sender); }
void TForm1::PingAll1Click(QObject* Sender) { btnPingAllClick(Sender); }

void TForm1::btnExitClick(QObject* /*Sender*/) {
    // A ping command running below us sees this and stops after its exchange.
    FEnding = true;
    close();
    QApplication::quit();
}

void TForm1::Exit1Click(QObject* Sender) { btnExitClick(Sender); }

void TForm1::closeEvent(QCloseEvent* AEvent) {
    FEnding = true;
    QMainWindow::closeEvent(AEvent);
}

void TForm1::About1Click(QObject* /*Sender*/) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("About"),
                    QStringLiteral("Quorvane   \n\n") +
                        QStringLiteral("Version %1\nTells whether the hosts of an IPv4 network answer ICMP echo "
                                       "requests.")
                            .arg(QStringLiteral(QUORVANE_VERSION)),
                    QMessageBox::Ok, this);
    box.exec();
}
