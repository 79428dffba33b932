/*
 * Keeps a design-time flag consistent in a component tree: construction copies the owner's flag,
 * and a later change recurses through children that are themselves components.
 */
#include <vexil/app/component.h>

namespace vexil::app {

TComponent::TComponent(QObject* owner) : QObject(owner)
{
    if (auto* component = dynamic_cast<TComponent*>(owner))
        designing_ = component->designing();
}

void TComponent::setDesigning(bool designing)
{
    designing_ = designing;
    for (QObject* child : children())
        if (auto* component = dynamic_cast<TComponent*>(child))
            component->setDesigning(designing);
}

}  // namespace vexil::app
