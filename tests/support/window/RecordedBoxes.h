#pragma once

// Message boxes for window tests: every box the program shows is recorded instead, and a
// question gets the answer the test set. Installed for the life of the object.

#include "MessageBoxes.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace kestrova::test {

struct ShownBox {
    std::string kind; // "information", "warning", "critical", "question" or "offer"
    std::string title, text;
    std::vector<std::string> actions; // what an offer offered beside OK
};

class RecordedBoxes {
public:
    RecordedBoxes() : previous_(setMessageBoxes(std::make_unique<Recorder>(*this))) {}
    ~RecordedBoxes() { setMessageBoxes(std::move(previous_)); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    std::vector<ShownBox> shown;
    bool answerYes = true;
    // The action an offer is answered with: -1 is OK.
    int chosenAction = -1;

    bool saw(const std::string& kind, const std::string& text) const {
        for (const ShownBox& b : shown)
            if (b.kind == kind && b.text == text)
                return true;
        return false;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const ShownBox& b : shown)
            all.push_back(b.text);
        return all;
    }

private:
    class Recorder : public MessageBoxes {
    public:
        explicit Recorder(RecordedBoxes& owner) : owner_(owner) {}
        void information(QWidget*, const QString& t, const QString& x) override {
            add("information", t, x);
        }
        void warning(QWidget*, const QString& t, const QString& x) override {
            add("warning", t, x);
        }
        void critical(QWidget*, const QString& t, const QString& x) override {
            add("critical", t, x);
        }
        bool question(QWidget*, const QString& t, const QString& x) override {
            add("question", t, x);
            return owner_.answerYes;
        }
        int offer(QWidget*, const QString& t, const QString& x,
                  const QStringList& actions) override {
            add("offer", t, x);
            for (const QString& a : actions)
                owner_.shown.back().actions.push_back(a.toStdString());
            return owner_.chosenAction;
        }

    private:
        void add(const char* kind, const QString& t, const QString& x) {
            owner_.shown.push_back({kind, t.toStdString(), x.toStdString(), {}});
        }
        RecordedBoxes& owner_;
    };

    std::unique_ptr<MessageBoxes> previous_;
};

} // namespace kestrova::test
