// SPDX-License-Identifier: MIT
#pragma once
// A Dialogs seam for window tests: answers open-file and save-file dialogs and questions from
// queues and records every request, message box, question and beep; a test can look at the window
// as the open-file dialog comes up.
#include "common/dialogs.h"

#include <QString>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kvtest {

// A path as a dialog answers it.
inline QString qtPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

struct RecordedMessage {
    QString title;
    QString text;
    kvapp::MessageIcon icon;
};

class ScriptedDialogs final : public kvapp::Dialogs {
public:
    // Queue the answer of the next open-file dialog: a path, or nullopt for cancel.
    void answerOpen(std::optional<QString> answer) { openAnswers.push_back(std::move(answer)); }

    std::optional<QString> openFile(QWidget*, const kvapp::OpenFileRequest& request) override
    {
        if (atOpen)
            atOpen();
        openRequests.push_back(request);
        if (openAnswers.empty())
            return std::nullopt;
        auto answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }
    // Queue the answer of the next save-file dialog: a path, or nullopt for cancel.
    void answerSave(std::optional<QString> answer) { saveAnswers.push_back(std::move(answer)); }

    std::optional<QString> saveFile(QWidget*, const kvapp::SaveFileRequest& request) override
    {
        saveRequests.push_back(request);
        if (saveAnswers.empty())
            return std::nullopt;
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    // Queue the answer of the next save dialog with a choice of types: a path and type, or nullopt.
    void answerSaveTyped(std::optional<kvapp::SavedFile> answer) { saveTypedAnswers.push_back(std::move(answer)); }

    std::optional<kvapp::SavedFile> saveTypedFile(QWidget*, const kvapp::SaveTypedFileRequest& request) override
    {
        saveTypedRequests.push_back(request);
        if (saveTypedAnswers.empty())
            return std::nullopt;
        auto answer = saveTypedAnswers.front();
        saveTypedAnswers.pop_front();
        return answer;
    }
    void message(QWidget*, const QString& title, const QString& text, kvapp::MessageIcon icon) override
    {
        messages.push_back({title, text, icon});
    }
    // Queue the answer of the next OK/Cancel question; an unscripted question is cancelled.
    void answerConfirm(bool ok) { confirmAnswers.push_back(ok); }
    bool confirm(QWidget*, const QString& title, const QString& text, kvapp::MessageIcon icon) override
    {
        confirms.push_back({title, text, icon});
        if (confirmAnswers.empty())
            return false;
        const bool ok = confirmAnswers.front();
        confirmAnswers.pop_front();
        return ok;
    }
    void beep() override { ++beeps; }

    std::function<void()> atOpen; // runs as each open-file dialog comes up
    std::deque<std::optional<QString>> openAnswers;
    std::vector<kvapp::OpenFileRequest> openRequests;
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<kvapp::SaveFileRequest> saveRequests;
    std::deque<std::optional<kvapp::SavedFile>> saveTypedAnswers;
    std::vector<kvapp::SaveTypedFileRequest> saveTypedRequests;
    std::vector<RecordedMessage> messages;
    std::deque<bool> confirmAnswers;
    std::vector<RecordedMessage> confirms;
    int beeps = 0;
};

} // namespace kvtest
