/*
 * Draws a list box whose rows come from a delegate that looks up the list's style for each row,
 * then calls OnDrawItem, draws the platform look or hands the row to PaintItem. Tab stops are
 * stored as text parts. For psStandard and psOwnerDraw, HandTabStopsToList converts them to pixels
 * ahead of painting; the other styles multiply them out on each paint. Mouse presses and keys let
 * QListWidget move the selection first and then go through Click, which compares the row with the
 * last clicked one.
 */
#include "chklist.h"

#include "controlerror.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <limits>

namespace controls {

// "4;10" gives "4" and "10", while ";4;10" gives ";4" and "10". A trailing separator leaves an
// empty last part, and an empty text gives no parts at all.
QStringList SplitTabStops(const QString& text) {
    QStringList parts;
    if (text.isEmpty())
        return parts;
    qsizetype start = 0;
    // A ";" in the first position is no separator: it stays in the first part.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == u';') {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

// An empty part is not a number, so "4;" is refused. Negative or unordered numbers pass here;
// HandTabStopsToList is where sign and order are checked.
std::vector<int> ReadTabStops(const QStringList& parts) {
    std::vector<int> stops;
    stops.reserve(static_cast<std::size_t>(parts.size()));
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok, 10);
        if (!ok)
            throw ControlError(part + QStringLiteral(" is an invalid tab stop"));
        stops.push_back(v);
    }
    return stops;
}

// Paints every item through the list, which knows its style.
class CheckListDelegate : public QStyledItemDelegate {
public:
    explicit CheckListDelegate(TcheckList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const TSelectedStyle style = list_->selected_style_;
        // A handler takes over the whole row in both of these styles. Without one, both get the
        // platform look.
        if (style == psStandard || style == psOwnerDraw) {
            if (list_->OnDrawItem) {
                list_->OnDrawItem(list_, index.row(), *painter, option.rect, selected);
                return;
            }
            // The usual look, with the text drawn here so that its tabs reach the tab stops.
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const QString text = opt.text;
            // With the text removed, drawControl paints just the background and selection, and the
            // text is not drawn twice.
            opt.text.clear();
            QStyle* style_obj = list_->style();
            style_obj->drawControl(QStyle::CE_ItemViewItem, &opt, painter, list_);
            const QRect text_rect =
                style_obj->subElementRect(QStyle::SE_ItemViewItemText, &opt, list_);
            const QPalette::ColorGroup group =
                list_->isEnabled() ? QPalette::Active : QPalette::Disabled;
            painter->save();
            painter->setFont(list_->font());
            painter->setPen(
                opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            list_->DrawTabbedText(*painter, text_rect, text, list_->list_tab_pixels_);
            painter->restore();
            return;
        }
        list_->PaintItem(*painter, option.rect, index.row(), selected);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A plain list takes its font's height; the drawn styles have a fixed item height.
        size.setHeight(list_->selected_style_ == psStandard ? list_->fontMetrics().height()
                                                            : list_->item_height_);
        return size;
    }

private:
    TcheckList* list_;
};

TcheckList::TcheckList(QWidget* parent) : QListWidget(parent) {
    // The view does not take ownership of a delegate; the list passed as its parent is what
    // deletes it.
    setItemDelegate(new CheckListDelegate(this));
    // The view may measure one row and reuse its size for the rest. This holds because sizeHint
    // gives every row the same height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    bitmap_ = DefaultBitmap();
}

QPixmap TcheckList::DefaultBitmap() {
    // A small arrow pointing at the selected item's text.
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0x80));
    const QPoint arrow[] = {QPoint(2, 1), QPoint(8, 5), QPoint(2, 9)};
    p.drawPolygon(arrow, 3);
    return pixmap;
}

void TcheckList::SetTabStops(const QString& text) {
    const QStringList parts = SplitTabStops(text);
    ReadTabStops(parts); // throws before anything changes
    tab_stops_ = parts;
    // These two styles paint from list_tab_pixels_, so it must be rebuilt when the text changes.
    // The other styles read tab_stops_ directly.
    if (use_tab_stops_ && (selected_style_ == psStandard || selected_style_ == psOwnerDraw))
        HandTabStopsToList();
    viewport()->update();
}

void TcheckList::SetUseTabStops(bool on) {
    if (on == use_tab_stops_)
        return;
    use_tab_stops_ = on;
    // The text or font may have changed while tab stops were off, and neither change converts them
    // then, so the pixels are worked out anew. Turning them off needs no cleanup, as readers test
    // the flag first.
    if (on && (selected_style_ == psStandard || selected_style_ == psOwnerDraw))
        HandTabStopsToList();
    viewport()->update();
}

void TcheckList::SetSelectedStyle(TSelectedStyle style) {
    selected_style_ = style;
    if (style == psStandard && use_tab_stops_)
        HandTabStopsToList();
    // A null bitmap assigned earlier is replaced on entering psBold. One assigned while already in
    // psBold stays null, and PaintItem then draws no mark.
    if (style == psBold && bitmap_.isNull())
        bitmap_ = DefaultBitmap();
    // Row height depends on the style, so a repaint alone would leave rows at their old height.
    doItemsLayout();
    viewport()->update();
}

void TcheckList::SetBitMap(const QPixmap& bitmap) {
    bitmap_ = bitmap;
    viewport()->update();
}

void TcheckList::SetItemHeight(int height) {
    item_height_ = height;
    doItemsLayout();
    viewport()->update();
}

QColor TcheckList::Color() const {
    return palette().color(QPalette::Base);
}

void TcheckList::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TcheckList::SetItemIndex(int index) {
    // Any row outside the list means no selection. Neither path goes through Click, so no event
    // runs and last_index_ keeps the last clicked row.
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
}

// For psStandard and psOwnerDraw these are the positions after rounding to dialog units, which can
// lie slightly left of stop times average width.
std::vector<int> TcheckList::TabStopPixels() const {
    if (!use_tab_stops_)
        return {};
    if (selected_style_ == psStandard || selected_style_ == psOwnerDraw)
        return list_tab_pixels_;
    const int average = fontMetrics().averageCharWidth();
    std::vector<int> pixels;
    for (int stop : ReadTabStops(tab_stops_))
        pixels.push_back(stop * average);
    return pixels;
}

// Converts each stop to whole dialog units and back to pixels, so the stored positions carry the
// rounding. With an average width of 7, a system average of 6 and stop 10, units are 10 * 7 * 4 /
// 6 = 46 and the pixel position is 46 * 6 / 4 = 69, not 70.
void TcheckList::HandTabStopsToList() {
    const std::vector<int> stops = ReadTabStops(tab_stops_);
    // The list takes its stops in dialog units: a quarter of the system font's average width.
    const int average = fontMetrics().averageCharWidth();
    // The lower bound of 1 keeps the division below from dividing by zero.
    const int base_unit = std::max(1, QFontMetrics(QApplication::font()).averageCharWidth());
    std::vector<int> pixels;
    // Starting at -1 lets the first stop be 0. Later stops must be strictly greater, so "8;8" is
    // refused.
    int last_units = -1;
    for (int stop : stops) {
        const std::int64_t units = std::int64_t{stop} * average * 4 / base_unit;
        // The list keeps 16-bit stops in increasing order and nothing else.
        if (units < 0 || units > std::numeric_limits<std::int16_t>::max() || units <= last_units)
            throw ControlError(QStringLiteral("Could not set tab stops."));
        last_units = static_cast<int>(units);
        pixels.push_back(static_cast<int>(units * base_unit / 4));
    }
    // Assigned after the loop, so a refused stop leaves the previous positions in place.
    list_tab_pixels_ = std::move(pixels);
}

void TcheckList::DrawTabbedText(QPainter& painter, const QRect& rect, const QString& text,
                                const std::vector<int>& stops) const {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    QString shown = text;
    // With tab stops off, each tab shows as a single space.
    if (!use_tab_stops_) {
        shown.replace(u'\t', u' ');
    } else if (stops.empty()) {
        // Without stops of its own the list puts one every eight average characters.
        option.setTabStopDistance(8.0 * painter.fontMetrics().averageCharWidth());
    } else {
        QList<qreal> positions;
        for (int stop : stops)
            positions << stop;
        option.setTabArray(positions);
    }
    painter.drawText(QRectF(rect), shown, option);
}

// Paints the psCheckbox and psBold rows. The background is the same for selected and unselected
// rows; the box's cross, or the bitmap and bold text, shows the selection. A row without an item
// is still filled, with empty text.
void TcheckList::PaintItem(QPainter& painter, const QRect& rect, int index, bool selected) const {
    const QListWidgetItem* it = item(index);
    const QString text = it ? it->text() : QString();
    const QPalette& pal = palette();
    const QColor ink = isEnabled() ? pal.color(QPalette::Active, QPalette::Text)
                                   : pal.color(QPalette::Disabled, QPalette::Text);
    painter.save();
    painter.fillRect(rect, pal.color(QPalette::Active, QPalette::Base));
    painter.setFont(font());
    std::vector<int> stops;
    if (use_tab_stops_) {
        // The stops were read when they were set, so this cannot fail while painting.
        const int average = fontMetrics().averageCharWidth();
        for (const QString& part : tab_stops_)
            stops.push_back(part.toInt() * average);
    }
    if (selected_style_ == psCheckbox) {
        // In a 16-pixel row the side is 14, so the box covers left + 2 to left + 15 and the text
        // starts at left + 20. The minimum of 3 keeps a box in very low rows.
        const int side = std::max(rect.height() - 2, 3);
        const QRect box(rect.left() + 2, rect.top() + 1, side, side);
        painter.setPen(ink);
        // A one-pixel pen outlines one pixel beyond the rectangle's width and height, so both are
        // reduced to stay inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (selected) {
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
        }
        const QRect text_rect(box.right() + 1 + 4, rect.top(), rect.right() - box.right() - 4,
                              rect.height());
        DrawTabbedText(painter, text_rect, text, stops);
    } else {
        constexpr int kTextIndent_px = 15;
        if (selected && !bitmap_.isNull()) {
            // Centres the bitmap: 11 pixels high in a 16-pixel row starts 2 pixels down. A taller
            // bitmap gets a negative offset.
            const int y = rect.top() + (rect.height() - bitmap_.height()) / 2;
            painter.drawPixmap(rect.left(), y, bitmap_);
        }
        // The stops were computed from the normal font, so they do not shift when the row turns
        // bold.
        if (selected) {
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
        }
        painter.setPen(ink);
        const QRect text_rect(rect.left() + kTextIndent_px, rect.top(),
                              rect.width() - kTextIndent_px, rect.height());
        DrawTabbedText(painter, text_rect, text, stops);
    }
    painter.restore();
}

void TcheckList::Click() {
    if (OnClick)
        OnClick(this);
    // Read after OnClick, so a selection changed by that handler counts. If row 2 was clicked,
    // code then selects row 5 and the user clicks row 2 again, OnChange does not run.
    const int index = currentRow();
    if (index != last_index_) {
        last_index_ = index;
        if (OnChange)
            OnChange(this);
    }
}

void TcheckList::mousePressEvent(QMouseEvent* event) {
    // The base class goes first so that currentRow is already the pressed row when the handlers
    // run.
    QListWidget::mousePressEvent(event);
    if (OnMouseDown)
        OnMouseDown(this, *event);
    // OnMouseDown runs for any button anywhere in the list; a click needs the left button on an
    // item.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        Click();
}

void TcheckList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp(this, *event);
}

void TcheckList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

void TcheckList::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown)
        OnKeyDown(this, *event);
    // Taken after OnKeyDown, so a row changed by that handler is not counted as a keyboard move. A
    // key that leaves the row unchanged raises no click.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before)
        Click();
}

void TcheckList::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // New character widths move the stops; stops the list took once it keeps taking.
        if (use_tab_stops_ && (selected_style_ == psStandard || selected_style_ == psOwnerDraw)) {
            try {
                HandTabStopsToList();
            } catch (const ControlError&) {
                // With no stops left, DrawTabbedText falls back to its default spacing.
                list_tab_pixels_.clear();
            }
        }
        // psStandard rows take their height from the font.
        doItemsLayout();
    }
}

} // namespace controls
