#pragma once

// Command handling by the programs' numeric command ids: each target keeps a table of the
// commands it carries out and of the update handlers that enable, check or re-text the menu
// items, tool buttons and status panes of a command.

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tq::window_classes {

// What an update handler says of one command.
class CCmdUI {
public:
    explicit CCmdUI(int id) : id_(id) {}
    int GetID() const { return id_; }
    void Enable(bool enable = true) { enabled_ = enable; }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) { check_ = check; }
    void SetText(const QString& text) { text_ = text; }
    // A tool button's picture (an index of its strip).
    void SetImage(int image) { image_ = image; }

    const std::optional<bool>& Enabled() const { return enabled_; }
    const std::optional<int>& Check() const { return check_; }
    const std::optional<QString>& Text() const { return text_; }
    const std::optional<int>& Image() const { return image_; }

private:
    int id_;
    std::optional<bool> enabled_;
    std::optional<int> check_;
    std::optional<QString> text_;
    std::optional<int> image_;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // The handler of one command or of a range of them (first and last included).
    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, std::function<void(int id)> handler);
    void OnUpdateCommandUI(int id, std::function<void(CCmdUI&)> handler);
    void OnUpdateCommandUIRange(int first, int last, std::function<void(CCmdUI&)> handler);

    bool HasCommand(int id) const;
    bool HasUpdateHandler(int id) const;
    // Carries out the command; false when this target has no handler for it.
    bool ExecuteCommand(int id);
    // Runs the update handler; false when this target has none for the id.
    bool UpdateCommandUI(CCmdUI& ui);

private:
    struct Range {
        int last;
        std::function<void(int)> handler;
    };
    struct UpdateRange {
        int last;
        std::function<void(CCmdUI&)> handler;
    };
    template <typename Map>
    static const typename Map::mapped_type* Find(const Map& ranges, int id);

    std::map<int, Range> commands_;      // keyed by the first id of the range
    std::map<int, UpdateRange> updates_; // likewise
};

} // namespace tq::window_classes
