/*
 * Checks the reader of the services' settings file, from text in memory and from a path. Names
 * match in any letter case, and a lookup stays within its section. A missing value reads as empty
 * text, so Has is needed to tell it from one set to nothing.
 */
#include "SvcSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(SvcSettingsTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  svc::SvcSettings settings;
  // The text mixes a byte order mark, both line endings, two comment signs and a quoted value.
  // Blanks around "=" are dropped, those inside quotes are kept, and the first of two equal keys
  // wins.
  settings.LoadText(
      "\xEF\xBB\xBF; comment\n[Server]\r\nServerVersion = 368\r\nreportswitch=\" 1\"\n"
      "# other\n[library]\nEventsUrl=http://127.0.0.1:1/e\nrepeated=first\nrepeated=second\n"
      "novalue\nempty=\n");
  EXPECT_EQ(settings.Get("server", "serverversion"), "368");
  EXPECT_EQ(settings.Get("SERVER", "ReportSwitch"), " 1");
  EXPECT_EQ(settings.Get("library", "EventsUrl"), "http://127.0.0.1:1/e");
  EXPECT_EQ(settings.Get("library", "repeated"), "first");
  EXPECT_TRUE(settings.Has("library", "empty"));
  EXPECT_FALSE(settings.Has("library", "novalue"));
  EXPECT_EQ(settings.Get("server", "EventsUrl"), "");
}

TEST(SvcSettingsTest, MissingFileIsNotLoaded) {
  svc::SvcSettings settings;
  EXPECT_FALSE(settings.Load("/nonexistent/services.ini"));
}

}  // namespace
