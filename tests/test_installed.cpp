// The installed program, from a staged prefix: it finds its pictures,
// catalogues and icon where the install put them.
#include "client.h"
#include "xdriver.h"

using namespace osprine_test;

namespace {

struct Language : NamedCase {
    const char *title;
};

class Installed : public ::testing::TestWithParam<Language> {};

} // namespace

TEST_P(Installed, ShowsItsLanguagePicturesAndIcon)
{
    const Language &l = GetParam();
    TempDir dir;
    // As on a desktop: the prefix's data directory is among the desktop's.
    Client::Options options{language_environment(l.name)};
    options.env.push_back("XDG_DATA_DIRS=" OSPRINE_STAGE "/share:/usr/share");
    Client client({OSPRINE_STAGE "/bin/osprine"}, dir, options);
    ASSERT_GT(client.pid(), 0);
    XDriver x;
    ASSERT_TRUE(x.find_window(client.pid(), kWindowDeadline));
    EXPECT_EQ(x.title(), l.title);
    // The sizes window managers show, not all that are installed (all of
    // them once the window is drawn).
    const std::vector<int> shown{16, 24, 32, 48};
    EXPECT_TRUE(wait_until([&] { return x.icon_sizes() == shown; }, 2s))
        << "the window's icon has the sizes " << ::testing::PrintToString(x.icon_sizes());
    // Every picture was found: no warning at all.
    EXPECT_EQ(client.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Prefix, Installed,
                         ::testing::Values(Language{"de", "Osprine V1 (Linux)"},
                                           Language{"fr", "Osprine V1 (Linux) – Télécommande"},
                                           Language{"eo", "Osprine V1 (Linux)"}),
                         CaseName());
