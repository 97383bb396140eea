// SPDX-FileCopyrightText: 2026 The Quorvane developers
// SPDX-License-Identifier: MIT
// What assistive tools find in the window: each control that holds the
// user's data has a name and a description, found by walking the window's
// accessibility tree as a screen reader does.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "TempFolder.h"
#include "Unit1.h"

namespace {

struct TFound {
    QAccessible::Role Role;
    QString Name;
    QString Description;
};

void Walk(QAccessibleInterface* ANode, QHash<QObject*, TFound>& AFound) {
    if (!ANode || !ANode->isValid()) return;
    if (QObject* object = ANode->object())
        AFound.insert(object, {ANode->role(), ANode->text(QAccessible::Name), ANode->text(QAccessible::Description)});
    for (int i = 0; i < ANode->childCount(); ++i) Walk(ANode->child(i), AFound);
}

}  // namespace

TEST(AccessibleNames, EachDataControlIsNamedAndDescribed) {
    TTempFolder folder;
    TWorkingDirectory cwd(folder.Path());
    TForm1 form;
    form.AppendHostEntries({"router : 127.0.0.1"});
    form.show();
    QHash<QObject*, TFound> found;
    Walk(QAccessible::queryAccessibleInterface(&form), found);

    struct TExpected {
        QWidget* Control;
        QAccessible::Role Role;
        const char* Name;
    };
    const TExpected expected[] = {
        {form.ListBoxAlias_IP, QAccessible::List, "Alias & IP/Domain Name"},
        {form.ListBoxStatus, QAccessible::List, "Status"},
        {form.Edit1, QAccessible::EditableText, "Address to ping"},
        {form.Memo1, QAccessible::EditableText, "Log"},
    };
    for (const TExpected& e : expected) {
        ASSERT_TRUE(found.contains(e.Control)) << e.Name << " is not in the accessibility tree";
        const TFound& f = found[e.Control];
        EXPECT_EQ(f.Name, QString::fromUtf8(e.Name));
        EXPECT_EQ(f.Role, e.Role) << e.Name;
        EXPECT_FALSE(f.Description.isEmpty()) << e.Name << " has no description";
    }
    // The headings above the two lists are what names them.
    EXPECT_EQ(found[form.ListBoxAlias_IP].Name, form.Label1->text());
    EXPECT_EQ(found[form.ListBoxStatus].Name, form.Label2->text());

    // The buttons are named by their captions.
    for (QPushButton* button :
         {form.btnPing, form.btnAdd, form.btnDelete, form.btnPingAll, form.btnSave, form.btnExit}) {
        ASSERT_TRUE(found.contains(button)) << button->text().toStdString();
        EXPECT_EQ(found[button].Name, button->text());
        EXPECT_EQ(found[button].Role, QAccessible::Button);
    }
}
