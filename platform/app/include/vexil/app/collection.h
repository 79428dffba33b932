#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace vexil::app {

class TCollection;

// An element of a collection. It joins its collection when it is created and leaves it when it
// is destroyed; the collection deletes the items it still holds.
class TCollectionItem {
public:
    explicit TCollectionItem(TCollection* collection);
    virtual ~TCollectionItem();
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* Collection() const { return collection_; }
    // The position in the collection, -1 outside one.
    int Index() const;
    virtual std::string GetDisplayName() const { return {}; }

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
};

// An ordered list of items of one kind, which it owns.
class TCollection {
public:
    TCollection() = default;
    virtual ~TCollection();
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // Throws std::out_of_range for an index outside 0 .. Count() - 1.
    TCollectionItem* GetItem(int index) const;
    // Creates a new item at the end and returns it.
    TCollectionItem* Add();
    // Deletes every item, the last one first.
    void Clear();
    // Deletes the item at index; the items after it move up.
    void Delete(int index);

    // Told after items were added, removed or changed; nullptr for the whole collection.
    virtual void Update(TCollectionItem* item);

protected:
    // Makes an item of the collection's kind, which joins the collection in its constructor.
    virtual TCollectionItem* CreateItem() = 0;

private:
    friend class TCollectionItem;
    void insert(TCollectionItem* item);
    void remove(TCollectionItem* item);

    std::vector<TCollectionItem*> items_;
};

// A collection that belongs to a component (its owner).
class TOwnedCollection : public TCollection {
public:
    explicit TOwnedCollection(QObject* owner) : owner_(owner) {}
    QObject* Owner() const { return owner_; }

private:
    QObject* owner_;
};

}  // namespace vexil::app
