/*
 * Edits a plain string the way a text field would, with the caret expressed as a selection of
 * length zero. Caret moves go through setSelection(), which keeps the range inside the text.
 */
#pragma once

#include "Services/Hotkeys/SidebarPanel.h"

#include "Platform/KeyCodes.h"

#include <algorithm>

namespace kavra::test {

// A one-line text field with a selection, editing as a line edit does.
class FakeSearchEditor final : public SidebarSearchEditor {
public:
    QString text() const override { return value; }
    int selectionStart() const override { return start; }
    int selectionLength() const override { return length; }
    void setSelection(int from, int count) override {
        // The start is clamped first because the room left for the length depends on it: in a text
        // of 5, asking for 4 and 3 selects from 4 with length 1.
        start = std::clamp(from, 0, int(value.size()));
        length = std::clamp(count, 0, int(value.size()) - start);
    }
    void insert(const QString& text) override {
        value.replace(start, length, text);
        start += int(text.size());
        length = 0;
    }
    void interpretKey(const SidebarKeyEvent& event) override {
        // Recorded before the switch, so keys that change nothing are listed too.
        interpreted.push_back(event.keyCode);
        const int size = int(value.size());
        switch (event.keyCode) {
            case keys::keyHome: setSelection(0, 0); break;
            case keys::keyEnd: setSelection(size, 0); break;
            // With a selection, Left and Right collapse it to its near or far end instead of
            // moving on. At the ends of the text the step to -1 or size + 1 is clamped back.
            case keys::keyLeft: setSelection(length ? start : start - 1, 0); break;
            case keys::keyRight: setSelection(length ? start + length : start + 1, 0); break;
            case keys::keyDelete:
                // Inserting nothing replaces the selection with nothing, which deletes it and
                // leaves the caret at its start.
                if (length)
                    insert(QString());
                else if (start > 0)
                    value.remove(--start, 1);
                break;
            case keys::keyForwardDelete:
                if (length)
                    insert(QString());
                else if (start < size)
                    value.remove(start, 1);
                break;
            default: break;
        }
    }

    QString value;
    int start = 0;
    int length = 0;
    std::vector<std::uint32_t> interpreted;
};

}  // namespace kavra::test
