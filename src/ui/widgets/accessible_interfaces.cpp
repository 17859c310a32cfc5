#include "ui/widgets/accessible_interfaces.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "ui/widgets/logo_image.h"

namespace tressel::ui {
namespace {

const char kCounterProperty[] = "tresselCounter";
const char kCounterCaptionProperty[] = "tresselCounterCaption";

// The logo: a button that opens what it names when pressed, an image otherwise.
class AccessibleLogo : public QAccessibleWidget {
 public:
  explicit AccessibleLogo(LogoImage* logo) : QAccessibleWidget(logo, QAccessible::Graphic) {}

  // Asked each time: the interface may be made before the logo is made pressable.
  QAccessible::Role role() const override {
    return logo()->isPressable() ? QAccessible::Button : QAccessible::Graphic;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (logo()->isPressable()) {
      names.prepend(pressAction());
    }
    return names;
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() && logo()->isPressable() && !logo()->shortcut().isEmpty()) {
      return {logo()->shortcut().toString()};  // as Qt reads a button's key
    }
    return QAccessibleWidget::keyBindingsForAction(action);
  }

  void doAction(const QString& action) override {
    if (action == pressAction() && logo()->isPressable()) {
      logo()->press();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  LogoImage* logo() const { return static_cast<LogoImage*>(widget()); }
};

// The window's labels: static text named by their text; a counter is named by its
// caption and count, and its value is the count. Whether a label is a counter is
// asked each time: its interface is made when it is first given a text, before it
// becomes one.
class AccessibleLabel : public QAccessibleWidget {
 public:
  explicit AccessibleLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    const auto* label = static_cast<const QLabel*>(widget());
    if (t == QAccessible::Value && label->property(kCounterProperty).toBool()) {
      return label->text();
    }
    if (t == QAccessible::Name && label->accessibleName().isEmpty()) {
      return label->text();
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (widget()->property(kCounterCaptionProperty).toBool()) {
      state.invisible = true;
    }
    return state;
  }
};

QAccessibleInterface* accessibleInterfaceOf(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("tressel::ui::LogoImage")) {
    return new AccessibleLogo(static_cast<LogoImage*>(object));
  }
  if (class_name == QLatin1String("tressel::ui::AboutWindow")) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
  }
  if (class_name == QLatin1String("tressel::ui::AutoSizeLabel")) {
    return new AccessibleLabel(static_cast<QLabel*>(object));
  }
  if (class_name == QLatin1String("tressel::ui::SpokenStatus")) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
  }
  if (class_name == QLatin1String("tressel::ui::MainWindow")) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void installAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(accessibleInterfaceOf);
    return true;
  }();
  Q_UNUSED(installed);
}

void markAsCounter(QLabel& label, QLabel& caption) {
  label.setProperty(kCounterProperty, true);
  caption.setProperty(kCounterCaptionProperty, true);
}

QString counterName(const QString& caption, const QString& count) {
  QString name = caption.trimmed();
  if (!name.endsWith(QLatin1Char(':'))) {
    name += QLatin1Char(':');
  }
  return count.isEmpty() ? name : name + QLatin1Char(' ') + count;
}

}  // namespace tressel::ui
