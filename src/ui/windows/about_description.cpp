#include "ui/windows/about_description.h"

#include <string_view>

#include "core/startup/publisher.h"

namespace tressel::ui {

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString AboutCaption(const QString& word) {
  return QString(65, QLatin1Char(' ')) + word + QString(66, QLatin1Char(' '));
}

QString WithPublisherValues(QString text) {
  text.replace(QStringLiteral("{domain}"), FromView(core::kPublisherDomain));
  text.replace(QStringLiteral("{author}"), FromView(core::kAuthorLatin));
  text.replace(QStringLiteral("{author_fa}"), FromView(core::kAuthorPersian));
  text.replace(QStringLiteral("{friend}"), FromView(core::kFriendLatin));
  text.replace(QStringLiteral("{friend_fa}"), FromView(core::kFriendPersian));
  text.replace(QStringLiteral("{friend_site}"), FromView(core::kFriendSite));
  return text;
}

AboutDescription PersianAboutDescription() {
  AboutDescription d;
  d.direction = Qt::RightToLeft;
  d.caption = AboutCaption(QStringLiteral(u"درباره برنامه"));
  d.title = QStringLiteral("Tressel  ");
  d.memo = {
      WithPublisherValues(QStringLiteral(
          u"این برنامه را به نیاز دوست عزیزم {friend_fa} مدیر سایت ({friend_site})")),
      QStringLiteral(u"نوشتم"),
      QString(),
      QStringLiteral(u"این ابزار به شما کمک می کند فایل های را به تعداد زیادی از زیر پوشه "),
      QStringLiteral(u"ها در یک پوشه بصورت سریع کپی کنید"),
      QString(),
      QString(),
      WithPublisherValues(QStringLiteral("{domain}")),
      WithPublisherValues(QStringLiteral("{author_fa}")),
      QString(),
  };
  return d;
}

}  // namespace tressel::ui
