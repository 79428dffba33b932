/*
 * Keeps an owned list of items linked both ways: an item enters its collection when constructed
 * and leaves it when destroyed, so deleting an item is all it takes to remove it. Add(), Delete()
 * and Clear() call Update(nullptr) once the list has changed.
 */
#include <vexil/app/collection.h>

#include <algorithm>
#include <stdexcept>

namespace vexil::app {

TCollectionItem::TCollectionItem(TCollection* collection)
{
    if (collection)
        collection->insert(this);
}

TCollectionItem::~TCollectionItem()
{
    if (collection_)
        collection_->remove(this);
}

int TCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    const auto& items = collection_->items_;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

TCollection::~TCollection()
{
    Clear();
}

TCollectionItem* TCollection::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add()
{
    TCollectionItem* item = CreateItem();
    Update(nullptr);
    return item;
}

void TCollection::Clear()
{
    if (items_.empty())
        return;
    // Each item's destructor takes it out of items_, which is what ends this loop.
    while (!items_.empty())
        delete items_.back();
    Update(nullptr);
}

void TCollection::Delete(int index)
{
    // A bad index throws in GetItem(), before anything is deleted or Update() is called.
    delete GetItem(index);
    Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::insert(TCollectionItem* item)
{
    items_.push_back(item);
    item->collection_ = this;
}

void TCollection::remove(TCollectionItem* item)
{
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    item->collection_ = nullptr;
}

}  // namespace vexil::app
