#pragma once
// A Dialogs seam for window tests: answers open-file and save-file dialogs from queues and records every
// request, message box and beep.
#include "common/dialogs.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace kvtest {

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
    void message(QWidget*, const QString& title, const QString& text, kvapp::MessageIcon icon) override
    {
        messages.push_back({title, text, icon});
    }
    void beep() override { ++beeps; }

    std::deque<std::optional<QString>> openAnswers;
    std::vector<kvapp::OpenFileRequest> openRequests;
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<kvapp::SaveFileRequest> saveRequests;
    std::vector<RecordedMessage> messages;
    int beeps = 0;
};

} // namespace kvtest
