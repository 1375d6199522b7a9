// SPDX-License-Identifier: MIT
// Qt's own texts (the buttons of its message boxes, its file dialog) in the window's language.
#include "common/dialogs.h"
#include "common/qt_translation.h"
#include "kolvex/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The texts of the buttons and labels of the next modal dialog, which is then closed.
class ModalTexts {
public:
    // Make the object before the call that opens the dialog: that call blocks in the dialog's own
    // event loop, and only a timer already running can read and close it from there.
    ModalTexts()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped before the reading and closing, so one object takes the texts of one dialog.
            timer_.stop();
            // Hidden widgets are skipped, and the mnemonic mark goes, so that "&Cancel" compares
            // equal to "Cancel".
            for (auto* button : modal->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    texts << button->text().remove(u'&');
            for (auto* label : modal->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text().remove(u'&');
            // Ends the dialog's event loop, which lets the blocked call in the test return.
            modal->close();
        });
        timer_.start();
    }
    QStringList texts;

private:
    // Declared after texts and so destroyed before it: the timer's callback cannot run on a list
    // that is gone.
    QTimer timer_;
};

// The translation outlives a test's own objects. A destructor puts English back even when a failed
// ASSERT returns early from the test.
struct EnglishAgain {
    ~EnglishAgain() { kvapp::useQtTranslation(kvapp::Language::English); }
};

} // namespace

TEST(KolvexQtTexts, QtsOwnDialogsSpeakTheWindowsLanguage)
{
    EnglishAgain englishAgain;
    struct Case {
        kvapp::Language language;
        QString cancel;
        QString fileName;
    };
    for (const Case& c : {Case{kvapp::Language::Russian, QStringLiteral("Отмена"), QStringLiteral("Имя файла:")},
                          Case{kvapp::Language::English, QStringLiteral("Cancel"), QStringLiteral("File name:")}}) {
        SCOPED_TRACE(c.cancel.toStdString());
        ASSERT_TRUE(kvapp::useQtTranslation(c.language)) << "Qt's translation qtbase_ru.qm was not found "
                                                            "(Debian: qt6-translations-l10n)";
        kvapp::QtDialogs dialogs;
        kolvex::MainWindow window(dialogs);
        window.show();
        {
            ModalTexts box;
            dialogs.confirm(&window, QStringLiteral("Сохранить"), QStringLiteral("Записать?"),
                            kvapp::MessageIcon::Exclamation);
            EXPECT_TRUE(box.texts.contains(c.cancel)) << box.texts.join(u'|').toStdString();
        }
#ifndef _WIN32
        // Qt's own open dialog (Windows shows the system's), from the window's open button.
        auto* open = window.findChild<QPushButton*>(QStringLiteral("Command1"));
        ASSERT_NE(open, nullptr);
        // Polling has to start before the click, which returns with the texts collected once the
        // dialog is closed.
        ModalTexts dialog;
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_TRUE(dialog.texts.contains(c.cancel)) << dialog.texts.join(u'|').toStdString();
        EXPECT_TRUE(dialog.texts.contains(c.fileName)) << dialog.texts.join(u'|').toStdString();
#endif
    }
}
