/*
 * Checks that font faces named by the forms are replaced by fallbacks when the machine lacks them.
 * The first test compares the substitution lists Qt holds with the application's table; the second
 * asks Qt which family it really picks, which depends on the fonts installed.
 */
#include <vexil/app/fonts.h>

#include <vexil/testing/app_environment.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Converts with an explicit length, because a string_view need not end in a zero byte.
QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TEST(FontFallbacks, EveryFormFaceHasItsFallbacksOnceTheApplicationStarts)
{
    auto& application = vexil::testing::testApplication();
    std::vector<std::string> faces;
    for (const vexil::app::FontFallback& row : vexil::app::fontFallbacks())
        faces.emplace_back(row.face);
    EXPECT_EQ(faces, (std::vector<std::string>{"MS Sans Serif", "Tahoma"}));

    // A second initialisation (tests make several) must not add the fallbacks again.
    int argc = 1;
    char name[] = "fonts_test";
    char* argv[] = {name, nullptr};
    // Initialising again and then installing directly gives two chances for duplicates. Qt's
    // substitution table is global to the process and would keep them.
    application.initialize(argc, argv);
    vexil::app::installFontSubstitutions();

    // Qt keeps the names in lower case; what counts is the order, and that each is there once.
    for (const vexil::app::FontFallback& row : vexil::app::fontFallbacks()) {
        std::vector<std::string> expected;
        for (std::string_view face : row.fallbacks)
            expected.push_back(qt(face).toLower().toStdString());
        std::vector<std::string> substitutes;
        for (const QString& face : QFont::substitutes(qt(row.face)))
            substitutes.push_back(face.toLower().toStdString());
        EXPECT_EQ(substitutes, expected) << row.face;
    }
}

TEST(FontFallbacks, AFaceTheHostLacksIsDrawnInItsNearestInstalledFallback)
{
    vexil::testing::testApplication();
    const QStringList installed = QFontDatabase::families();
    int checked = 0;
    for (const vexil::app::FontFallback& row : vexil::app::fontFallbacks()) {
        // A face that is installed is used directly, so its fallbacks say nothing here.
        if (installed.contains(qt(row.face)))
            continue;
        // The table lists fallbacks in order of preference, so the first installed one is the
        // family Qt should report.
        auto nearest = std::find_if(row.fallbacks.begin(), row.fallbacks.end(),
                                    [&](std::string_view face) { return installed.contains(qt(face)); });
        if (nearest == row.fallbacks.end())
            continue;
        EXPECT_EQ(QFontInfo(QFont(qt(row.face), 8)).family().toStdString(), *nearest) << row.face;
        ++checked;
    }
    // Without a single comparison the test reports a skip, so that it does not pass without having
    // checked a face.
    if (checked == 0)
        GTEST_SKIP() << "this machine has the forms' own faces or none of their fallbacks";
}

}  // namespace
