"""A fresh installation shows What's New over its first window; OK dismisses it, and the news are
stored as seen."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from desktop import Desktop  # noqa: E402


def main(program, source_dir):
    desktop = Desktop(program, source_dir, news_seen=False)
    try:
        desktop.launch()
        sheet = desktop.window("What's New")
        desktop.wait_for(lambda: desktop.find("label", "What's New in Tarnivo v1.42", within=sheet), "its title")
        desktop.press_button("OK", sheet)
        desktop.wait_for(lambda: all(w is None or w.name != "What's New" for w in desktop.app), "the sheet gone")
        # The settings are written a moment after they change.
        def news_stored():
            with open(desktop.path("config", "tarnivo", "defaults.json")) as stored:
                return json.load(stored).get("NewsUpdate") == 142000
        desktop.wait_for(news_stored, "the news stored as seen")
        desktop.quit()
        print("passed")
    finally:
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
