// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
#pragma once
// The main window: host list with status column, single-host ping, Ping All,
// list file, log.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IdIcmpClient.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class TGrowingClient;
class TPendingOutput;
class TRepaintThrottle;

// Time-outs reported by the reply handler; Ping All clears it before each host.
extern int TimeoutCount;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QPlainTextEdit* Memo1;
    QPushButton* btnPingAll;
    TIdIcmpClient* IdIcmpClient1;
    QListWidget* ListBoxAlias_IP;
    QPushButton* btnAdd;
    QPushButton* btnExit;
    QPushButton* btnDelete;
    QPushButton* btnSave;
    QListWidget* ListBoxStatus;
    QLabel* Label1;
    QLabel* Label2;
    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QPushButton* btnPing;
    QMenuBar* MainMenu1;
    QMenu* F1;
    QAction* Exit1;
    QMenu* Help1;
    QMenu* Function1;
    QAction* Add1;
    QAction* Delete1;
    QAction* SaveList1;
    QAction* N1;
    QAction* PingAll1;
    QAction* About1;

    void FormCreate(QObject* Sender);
    void btnPingClick(QObject* Sender);
    void btnPingAllClick(QObject* Sender);
    void btnAddClick(QObject* Sender);
    void btnDeleteClick(QObject* Sender);
    void btnSaveClick(QObject* Sender);
    void btnExitClick(QObject* Sender);
    void Exit1Click(QObject* Sender);
    void About1Click(QObject* Sender);
    void Add1Click(QObject* Sender);
    void Delete1Click(QObject* Sender);
    void SaveList1Click(QObject* Sender);
    void PingAll1Click(QObject* Sender);
    void IdIcmpClient1Reply(TComponent* ASender, const TReplyStatus& AReplyStatus);

    // The host entries as bytes, in list order.
    std::vector<std::string> HostEntries() const;
    std::string HostEntryAt(int AIndex) const;
    // Takes the entries by value: a caller that moves them in (the load) lets
    // each go as soon as its row text is made.
    void AppendHostEntries(std::vector<std::string> AEntries);
    // Appends one line (bytes shown as UTF-8) to the log.
    void AppendLogLine(const std::string& ALine);
    // Warns once when this process can open no ICMP socket at all.
    void CheckIcmpRights();
    // True once the user asked the program to end.
    bool Ending() const noexcept { return FEnding; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void moveEvent(QMoveEvent* AEvent) override;

private:
    void BuildControls();
    void FitOnScreen();
    void ShrinkToRoom(const QSize& ARoom);
    void ApplyColours();
    void NameForAssistiveTools();
    void BuildMenu();
    void SetTabOrder();
    void ConnectHandlers();
    void InstallScrollCoupling();
    bool AliasListWindowProc(QEvent* Message);
    // Dispatches what is waiting, without waiting for more.
    void PumpMessages();
    void ShowWarning(const std::string& AText);

    std::unique_ptr<TIdIcmpClient> FIcmpClient;
    TGrowingClient* FClient = nullptr;  // the central widget, owned by the window
    QSize FSmallestClient;
    bool FFrameFitted = false;                // fitted again once the window manager told its decorations
    std::unique_ptr<TPendingOutput> FOutput;  // outlives the throttle that flushes it
    std::unique_ptr<TRepaintThrottle> FRepaintThrottle;
    bool FEnding = false;
    std::vector<int> FHostScrollActions;  // scroll-bar actions seen while the host list handles an event
    bool FInAliasListProc = false;
    // Why Save leaves the list file alone: the load did not read it whole.
    std::string FSaveRefusal;

    // The host list scroll bar's own event handling, kept behind ours.
    std::function<bool(QEvent*)> SavedAliasListProc;
};
