#pragma once

// The bases of a program's items, the objects behind every tree node and grid row: a port,
// an amplifier of a port or a data set of a setup file, a channel (one grid row), a setup
// file. A program derives its own items from these, adding its model's objects and sinks;
// the shared views and the document base reach the items through these bases. Items are
// touched only on the user-interface thread.

#include "window_classes/document.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tq::program_core {

// A tree node handle: the node's item data is the item.
using TreeNode = const void*;

// An item's identity: never given to another item, unlike the address of one destroyed.
using ItemId = std::uint64_t;

enum ITEM_KIND_T : int { ITEM_OFFLINE = 0, ITEM_ONLINE = 1, ITEM_DATA_SET = 2 };

class CBaseItem : public window_classes::CObject {
public:
    CBaseItem() = default;
    CBaseItem(const CBaseItem&) = delete;
    CBaseItem& operator=(const CBaseItem&) = delete;
    ~CBaseItem() override = default;

    ItemId Id() const { return id_; }

    QString m_strName;
    TreeNode m_hTreeItem = nullptr;
    CBaseItem* m_pParent = nullptr;

private:
    const ItemId id_ = NextId();
    static ItemId NextId();
};

// A channel: one grid row, with a state per column code of the program's catalogue.
class ChannelItemBase : public CBaseItem {
public:
    explicit ChannelItemBase(std::size_t columns) : m_CellState(columns, 0) {}

    void SetCellState(int column, int state) { m_CellState.at(Index(column)) = state; }
    int GetCellState(int column) const { return m_CellState.at(Index(column)); }
    void SetAllCellStates(int state);

    int m_nRow = -1;
    int m_nChannel = 0;
    // The column code HINT_PARAMETER refreshes.
    int m_nLastColumn = 0;
    std::vector<int> m_CellState;

private:
    static std::size_t Index(int column) { return static_cast<std::size_t>(column); }
};

// An amplifier of a port, or a data set of a setup file.
class AmplifierItemBase : public CBaseItem {
public:
    virtual std::size_t ChannelCount() const = 0;
    virtual ChannelItemBase& ChannelAt(std::size_t index) const = 0;

    // The state of every cell of every channel.
    void SetAllCellStates(int state);
    bool IsShown() const { return m_nFirstRow != -1; }

    ITEM_KIND_T m_nKind = ITEM_ONLINE;
    // The grid row of its first channel (its channels' rows follow), -1 when not shown.
    int m_nFirstRow = -1;
};

// The owner of amplifier items (a port or a setup file), counting the grids they are shown in.
class AmplifierOwnerBase : public CBaseItem {
public:
    virtual std::size_t AmplifierCount() const = 0;
    virtual AmplifierItemBase& AmplifierAt(std::size_t index) const = 0;

    // Raised for each grid that takes rows of one of its amplifiers, lowered for each grid
    // they leave.
    int m_nShownRows = 0;
};

class PortItemBase : public AmplifierOwnerBase {
public:
    int m_nPortNumber = -1;
    // Its node is in the port tree (a rescanned port keeps it).
    bool m_bInTree = false;
};

class FileItemBase : public AmplifierOwnerBase {
public:
    // Never saved: the first save asks for a path.
    bool m_bNew = true;
    // Changed since it was loaded or saved (data sets added, deleted or edited).
    bool m_bModified = false;
    QString m_strPath;
};

// The typed lists of a program's items; each item owns those it lists and destroys them with
// itself, after the derived item's own destructor (which unadvises its sinks first).
template <class Channel>
class AmplifierItem : public AmplifierItemBase {
public:
    ~AmplifierItem() override { DeleteChannels(); }

    std::size_t ChannelCount() const override { return m_Channels.size(); }
    ChannelItemBase& ChannelAt(std::size_t index) const override { return *m_Channels.at(index); }
    // Destroys the channel items.
    void DeleteChannels() {
        for (Channel* channel : m_Channels) {
            delete channel;
        }
        m_Channels.clear();
    }

    std::vector<Channel*> m_Channels;
};

template <class Base, class Amplifier>
class AmplifierOwner : public Base {
public:
    ~AmplifierOwner() override { DeleteAmplifiers(); }

    std::size_t AmplifierCount() const override { return m_Amplifiers.size(); }
    AmplifierItemBase& AmplifierAt(std::size_t index) const override {
        return *m_Amplifiers.at(index);
    }
    // Destroys the amplifier items.
    void DeleteAmplifiers() {
        for (Amplifier* amplifier : m_Amplifiers) {
            delete amplifier;
        }
        m_Amplifiers.clear();
    }

    std::vector<Amplifier*> m_Amplifiers;
};

template <class Amplifier>
using PortItem = AmplifierOwner<PortItemBase, Amplifier>;
template <class Amplifier>
using FileItem = AmplifierOwner<FileItemBase, Amplifier>;

// The shown counter of an amplifier's owner (a port or a file item), or null.
int* ShownCounterOf(CBaseItem* owner);

// The shown amplifiers, the ports' before the setup files' (the toolkit's reinsertion puts
// them back in their row order).
template <class Port, class File>
std::vector<AmplifierItemBase*> ShownAmplifiers(const std::vector<Port*>& ports,
                                                const std::vector<File*>& files) {
    std::vector<AmplifierItemBase*> shown;
    const auto take = [&shown](const AmplifierOwnerBase& owner) {
        for (std::size_t i = 0; i < owner.AmplifierCount(); ++i) {
            if (AmplifierItemBase& amplifier = owner.AmplifierAt(i); amplifier.IsShown()) {
                shown.push_back(&amplifier);
            }
        }
    };
    for (const Port* port : ports) {
        take(*port);
    }
    for (const File* file : files) {
        take(*file);
    }
    return shown;
}

} // namespace tq::program_core
