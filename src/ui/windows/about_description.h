#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

namespace tressel::ui {

// Everything of the About window that differs between its language variants.
struct AboutDescription {
  Qt::LayoutDirection direction = Qt::RightToLeft;
  QString caption;
  QString title;     // Title2_Label
  QStringList memo;  // Memo1, ten lines
};

// The variant built into the program: Persian, right to left.
AboutDescription persianAboutDescription();

// The caption with its blanks: 65 before the word, 66 after, so that the word
// stands near the middle of the caption bar.
QString aboutCaption(const QString& word);

// A text with the publisher's values put in for {domain}, {author}, {author_fa},
// {friend}, {friend_fa} and {friend_site}; the values live in core/publisher.h only.
QString withPublisherValues(QString text);

}  // namespace tressel::ui
