#pragma once

#include "core/settings/settings.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tevrin::test {

inline const char* editName(SettingsView::Edit e)
{
    using Edit = SettingsView::Edit;
    switch (e) {
    case Edit::Web:
        return "Web";
    case Edit::ByteCheck:
        return "ByteCheck";
    case Edit::Interval:
        return "Interval";
    case Edit::HangUp:
        return "HangUp";
    }
    return "?";
}

inline const char* markName(SettingsView::Mark m)
{
    using Mark = SettingsView::Mark;
    switch (m) {
    case Mark::StartMinimized:
        return "StartMinimized";
    case Mark::LoadOnStartup:
        return "LoadOnStartup";
    case Mark::HangUp:
        return "HangUp";
    case Mark::Tevrin:
        return "Tevrin";
    }
    return "?";
}

// The main window as the settings see it: the boxes start with their initial
// texts, and a numeric box whose text changes runs its change handling, the
// given check, which throws on a text that is not a whole number. Every
// call that loads something is listed in `calls`.
class FakeSettingsView : public SettingsView {
public:
    explicit FakeSettingsView(std::function<void(const std::string&)> checkNumber)
        : checkNumber_(std::move(checkNumber))
    {
    }

    int top = 0;
    int left = 0;
    std::map<Edit, std::string> texts = {{Edit::Web, "http://initial/"},
                                         {Edit::ByteCheck, "150"},
                                         {Edit::Interval, "300"},
                                         {Edit::HangUp, "298"}};
    std::map<Mark, bool> marks = {{Mark::StartMinimized, false},
                                  {Mark::LoadOnStartup, false},
                                  {Mark::HangUp, false},
                                  {Mark::Tevrin, false}};
    std::vector<std::string> calls;

    int windowTop() const override { return top; }
    int windowLeft() const override { return left; }
    void moveWindow(int l, int t) override
    {
        calls.push_back("move");
        left = l;
        top = t;
    }
    std::string editText(Edit e) const override { return texts.at(e); }
    void loadEditText(Edit e, std::string_view text) override
    {
        calls.push_back(std::string("text ") + editName(e));
        const bool changed = texts[e] != text;
        texts[e] = text;
        if (changed && e != Edit::Web)
            checkNumber_(texts[e]);
    }
    bool mark(Mark m) const override { return marks.at(m); }
    void setMark(Mark m, bool on) override
    {
        calls.push_back(std::string("mark ") + markName(m));
        marks[m] = on;
    }

private:
    std::function<void(const std::string&)> checkNumber_;
};

} // namespace tevrin::test
