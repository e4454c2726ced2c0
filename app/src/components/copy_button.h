#pragma once

#include <QPushButton>
#include <QString>

#include <chrono>

namespace kesto {

class Scheduler;
class SecretClipboard;

// "Copy": puts its text on the clipboard and reads "Copied" for two seconds after each press.
// A secret goes through the secret clipboard, which marks it and takes it off again.
class CopyButton : public QPushButton {
    Q_OBJECT

  public:
    enum class Content { plain, secret };

    static constexpr std::chrono::seconds copiedDuration{2};

    explicit CopyButton(QString text, Content content = Content::plain, QWidget* parent = nullptr);

    const QString& copyText() const { return text_; }
    void setCopyText(QString text) { text_ = std::move(text); }
    bool copied() const { return copied_; }

    // Tests move the two seconds and the secret's clearing by hand.
    void setScheduler(Scheduler& scheduler) { scheduler_ = &scheduler; }
    void setSecretClipboard(SecretClipboard& clipboard) { secrets_ = &clipboard; }

  private:
    void copy();
    void setCopied(bool copied);

    QString text_;
    Content content_;
    bool copied_ = false;
    Scheduler* scheduler_;
    SecretClipboard* secrets_ = nullptr;
};

}  // namespace kesto
