#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/DefaultsStore.h"

namespace tarnivo::Settings {

// How a control's change is announced, after the value is stored.
enum class Announce {
    preferencesDidChange, // "preferencesDidChange", once
    companion,            // the companion's login item is re-evaluated and the companion told
    networkSearches,      // the peer search service's on/off notification
    nothing,
};

// One control of a settings pane, bound to one key of the defaults.
struct Control {
    enum class Kind { toggle, picker };
    Kind kind = Kind::toggle;
    std::string section; // the header above it; empty for none
    std::string title;
    std::string key;
    bool fallback = false;             // a toggle's value when the key has no usable value
    std::vector<std::int64_t> choices; // a picker's values, in display order
    std::int64_t numberFallback = 0;   // a picker's value when the key has no usable value
    Announce announce = Announce::preferencesDidChange;
    std::string enabledWhile; // a Boolean key that must be on for the control to be enabled
};

struct Pane {
    std::string title;
    std::vector<Control> controls;
    std::string footnote; // the text below the controls
};

// The panes of the Settings window, in list order: General, Content Search, Sidebar, Columns, Utilities.
const std::vector<Pane>& panes();
const Pane* pane(std::string_view title);

// Reads and writes the controls over one store. A stored value of the wrong type reads as the
// registered default (else the control's fallback) and stays in the file until the user sets one.
class SettingsModel {
  public:
    explicit SettingsModel(DefaultsStore& store) : store(store) {}

    bool isOn(const Control& control) const;
    std::int64_t number(const Control& control) const;
    bool isEnabled(const Control& control) const;

    // Stores the value and makes the control's one announcement. The companion's announcement goes
    // through `companionChanged` (the login item and the companion's notification in the program).
    void setOn(const Control& control, bool value);
    void setNumber(const Control& control, std::int64_t value);

    std::function<void()> companionChanged = [] {};

  private:
    std::optional<DefaultsValue> usable(const std::string& key, bool wantsBool) const;
    void announce(const Control& control);

    DefaultsStore& store;
};

// The General pane's "Forget Paired Devices…": whether any device is paired (read when the pane is about to
// appear), and forgetting them all, which also disconnects every device connected now.
class PairedDevicesModel {
  public:
    PairedDevicesModel() { refresh(); }
    bool hasPairedDevices() const { return paired; }
    void refresh();
    void forget();
    // The network searches' status line; empty while the service has not started.
    std::string status() const;

  private:
    bool paired = false;
};

} // namespace tarnivo::Settings
