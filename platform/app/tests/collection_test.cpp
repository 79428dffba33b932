/*
 * Checks who owns collection items and when they die, with items that write their id to a shared
 * list on destruction. Both ways of removing an item, through the collection and by deleting it
 * directly, must close the gap in the indexes.
 */
#include <vexil/app/collection.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Item : vexil::app::TCollectionItem {
    Item(vexil::app::TCollection* c, std::vector<int>& deaths, int id) : TCollectionItem(c), deaths(deaths), id(id) {}
    ~Item() override { deaths.push_back(id); }
    std::vector<int>& deaths;
    int id;
};

struct Items : vexil::app::TOwnedCollection {
    explicit Items(std::vector<int>& deaths) : TOwnedCollection(nullptr), deaths(deaths) {}
    ~Items() override { Clear(); }
    vexil::app::TCollectionItem* CreateItem() override { return new Item(this, deaths, next++); }
    std::vector<int>& deaths;
    int next = 0;
};

}  // namespace

TEST(Collection, OwnsItsItemsAndAnItemLeavesWhenDestroyed)
{
    // Declared outside the block, because the items still write to it while the collection is
    // being destroyed.
    std::vector<int> deaths;
    {
        Items items(deaths);
        for (int i = 0; i < 4; ++i)
            items.Add();
        EXPECT_EQ(items.GetItem(2)->Index(), 2);
        items.Delete(1);
        EXPECT_EQ(items.Count(), 3);
        EXPECT_EQ(items.GetItem(1)->Index(), 1);
        delete items.GetItem(0);
        EXPECT_EQ(items.Count(), 2);
        EXPECT_THROW(items.GetItem(2), std::out_of_range);
    }
    // Delete(1) ends item 1, the direct delete ends item 0, and clearing the remaining 2 and 3
    // runs from the back.
    EXPECT_EQ(deaths, (std::vector<int>{1, 0, 3, 2}));
}
