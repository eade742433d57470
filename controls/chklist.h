#pragma once
// TcheckList, a list box whose item texts jump to text tab stops (given in average character
// widths) and which can mark the selected item with a check box or a bitmap.
//
// Items are the QListWidget's own (addItem, item(i)->setText, ...). OnClick runs on every
// click on an item and on keyboard moves, never when code sets the selection; OnChange then
// runs when the selected index differs from the one of the last click.
//
// SetTabStops, SetUseTabStops, SetSelectedStyle and font changes throw ControlError
// (controlerror.h) with the text shown to the user.
#include "events.h"

#include <QListWidget>
#include <QPixmap>
#include <QStringList>
#include <cstdint>
#include <vector>

class QPainter;

namespace controls {

enum TSelectedStyle : std::uint8_t { psStandard, psCheckbox, psBold, psOwnerDraw };

// OnDrawItem for psStandard and psOwnerDraw: paint item `index` into `rect`.
using TDrawItemEvent = std::function<void(QObject* sender, int index, QPainter& painter,
                                          const QRect& rect, bool selected)>;

// Splits a tab stop text at each ";" (one in the first position belongs to the first part).
QStringList SplitTabStops(const QString& text);
// Each part as a number; throws ControlError "<part> is an invalid tab stop".
std::vector<int> ReadTabStops(const QStringList& parts);

class TcheckList : public QListWidget {
    Q_OBJECT
public:
    explicit TcheckList(QWidget* parent = nullptr);

    // Positions in average character widths, separated by ";".
    QString TabStops() const { return tab_stops_.join(u';'); }
    void SetTabStops(const QString& text);
    bool UseTabStops() const { return use_tab_stops_; }
    void SetUseTabStops(bool on);
    TSelectedStyle SelectedStyle() const { return selected_style_; }
    void SetSelectedStyle(TSelectedStyle style);
    // Mark before the selected item in psBold; "bitmap_1" until another is assigned.
    QPixmap BitMap() const { return bitmap_; }
    void SetBitMap(const QPixmap& bitmap);
    // Height of every item in pixels.
    int ItemHeight() const { return item_height_; }
    void SetItemHeight(int height);
    QColor Color() const;
    void SetColor(const QColor& color);
    // The selected row, -1 for none; setting it runs no event.
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index);
    // Tab stop positions in pixels as the items use them.
    std::vector<int> TabStopPixels() const;

    // The built-in "bitmap_1": a small mark for the selected item.
    static QPixmap DefaultBitmap();

    TNotifyEvent OnClick;
    TNotifyEvent OnChange;
    TNotifyEvent OnDblClick;
    TDrawItemEvent OnDrawItem;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class CheckListDelegate;
    void Click();
    void HandTabStopsToList();
    void PaintItem(QPainter& painter, const QRect& rect, int index, bool selected) const;
    // Tab positions are in pixels from the left of `rect`.
    void DrawTabbedText(QPainter& painter, const QRect& rect, const QString& text,
                        const std::vector<int>& stops) const;

    QStringList tab_stops_;
    std::vector<int> list_tab_pixels_; // what the list box took for psStandard/psOwnerDraw
    bool use_tab_stops_ = true;
    TSelectedStyle selected_style_ = psCheckbox;
    QPixmap bitmap_;
    int item_height_ = 16;
    int last_index_ = -1;
};

} // namespace controls
