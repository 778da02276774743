// TNetGame: hosting and joining from the window, handing the board to the session once the other
// player is in, and giving it back when the game is over.
#include "app/net_game.h"

#include "game/turn_flow.h"
#include "net/net_crypto.h"

TNetGame::TNetGame(TNetGameSeat& seat, const TNetLimits& limits, std::string abandonedFile)
    : seat_(seat), limits_(limits), abandonedFile_(std::move(abandonedFile)) {}

TNetGame::~TNetGame() {
    Leave(session_ != nullptr
              ? QStringLiteral("%1 closed the game").arg(session_->Channel().Self().Name)
              : QString());
    if (session_ != nullptr) {
        session_.reset();
        SetOwner(seat_.SeatState(), &seat_.SeatDisplay());
    }
}

QString TNetGame::Host(const TNetHostChoice& choice, const QString& name, QString* error,
                       const QHostAddress& address) {
    if (channel_ != nullptr || session_ != nullptr) {
        *error = QStringLiteral("A network game is already under way");
        return QString();
    }
    const TNetTerms terms{1, choice.Starter, choice.HintsAllowed};
    // A person plays this side: the window's own level plays no part.
    channel_ = TNetChannel::Host(address.isNull() ? QHostAddress(QHostAddress::Any) : address, 0,
                                 terms, TNetPlayer{name, 0}, limits_, error);
    if (channel_ == nullptr) {
        return QString();
    }
    localSide_ = 1;
    hintsAllowed_ = choice.HintsAllowed;
    connect(channel_.get(), &TNetChannel::joined, this, &TNetGame::Begin);
    connect(channel_.get(), &TNetChannel::turnedAway, this, &TNetGame::turnedAway);
    connect(channel_.get(), &TNetChannel::ended, this, [this](TNetEnd, const QString& message) {
        channel_.release()->deleteLater();
        emit failed(message);
    });
    // Listening on every address, the code names one the other machine can reach.
    const TInvitation invitation = address.isNull()
                                       ? InvitationAt(channel_->Invitation(), AdvertisedAddress())
                                       : channel_->Invitation();
    return QString::fromStdString(EncodeInvitation(invitation));
}

QString TNetGame::Join(const QString& code, const QString& name) {
    if (channel_ != nullptr || session_ != nullptr) {
        return QStringLiteral("A network game is already under way");
    }
    const QString typed = code.trimmed();
    if (typed.isEmpty()) {
        return QStringLiteral("Type or paste the invitation code the host gave you");
    }
    // The code's check sum is a hash: without OpenSSL nothing here can go on.
    if (const std::string problem = CryptoProblem(); !problem.empty()) {
        return QString::fromStdString(problem);
    }
    const auto invitation = DecodeInvitation(typed.toStdString());
    if (!invitation) {
        return QStringLiteral("This is not a whole invitation code: it may be cut short or "
                              "mistyped");
    }
    channel_ = TNetChannel::Join(*invitation, TNetPlayer{name, 0}, limits_);
    localSide_ = 2;
    connect(channel_.get(), &TNetChannel::joined, this, &TNetGame::Begin);
    connect(channel_.get(), &TNetChannel::ended, this, [this](TNetEnd, const QString& message) {
        // Made in a handler of the channel's own signal: it goes once that handler is done.
        channel_.release()->deleteLater();
        emit failed(message);
    });
    return QString();
}

void TNetGame::Begin() {
    // The other player is in: the session takes the channel and the window's board.
    disconnect(channel_.get(), nullptr, this, nullptr);
    hintsAllowed_ = channel_->Terms().HintsAllowed;
    peerName_ = channel_->Peer().Name;
    const QString self = channel_->Self().Name;
    seat_.SeatTaken(localSide_ == 1 ? self : peerName_, localSide_ == 1 ? peerName_ : self);
    status_.clear();
    TNetChannel* channel = channel_.get();
    session_ = std::make_unique<TNetSession>(std::move(channel_), &seat_.SeatDisplay(),
                                             &seat_.SeatState());
    connect(session_.get(), &TNetSession::connectionStatus, this, &TNetGame::ShowStatus);
    connect(session_.get(), &TNetSession::ended, this, &TNetGame::Ended);
    connect(session_.get(), &TNetSession::undoAsked, this, [this] { emit undoAsked(peerName_); });
    connect(session_.get(), &TNetSession::moveTakenBack, this, &TNetGame::moveTakenBack);
    connect(session_.get(), &TNetSession::undoAnswered, this, [this](bool agreed) {
        // Told until the game's next text; the connection's own text stays the status.
        seat_.SeatStatus(
            agreed ? QStringLiteral("%1 agreed to take your move back").arg(peerName_)
                   : QStringLiteral("%1 would rather not take your move back").arg(peerName_));
    });
    connect(channel, &TNetChannel::turnedAway, this, &TNetGame::turnedAway);
    emit joined();
    if (session_->Ended()) {
        Ended(session_->EndKind(), session_->EndMessage());
    }
}

void TNetGame::Ended(TNetEnd end, const QString& message) {
    // A finished game plays its last move out on the window's own clock; one that ended early
    // stays as it was left, so that no turn starts that the two copies did not draw together.
    halted_ = end != TNetEnd::Finished;
    SetOwner(seat_.SeatState(), &seat_.SeatDisplay());
    ShowStatus(message);
    QString problem;
    if (end == TNetEnd::Abandoned) {
        // Unscored: the statistics of wins and losses never see it.
        const TNetChannel& channel = session_->Channel();
        const QString host = localSide_ == 1 ? channel.Self().Name : channel.Peer().Name;
        const QString guest = localSide_ == 1 ? channel.Peer().Name : channel.Self().Name;
        problem = QString::fromStdString(
            RecordAbandonedGame(abandonedFile_, host.toStdString(), guest.toStdString()));
    }
    emit ended(end, message, problem);
}

void TNetGame::ShowStatus(const QString& text) {
    status_ = text;
    seat_.SeatStatus(text);
}

void TNetGame::Leave(const QString& why) {
    if (channel_ != nullptr) {
        disconnect(channel_.get(), nullptr, this, nullptr);
        channel_.reset();
    }
    if (session_ != nullptr && !session_->Ended()) {
        session_->Quit(why);
    }
}

void TNetGame::AskUndo() {
    if (CanAskUndo() && session_->AskUndo()) {
        seat_.SeatStatus(
            QStringLiteral("Asking %1 to agree to take your move back").arg(peerName_));
    }
}

void TNetGame::AnswerUndo(bool agree) {
    if (Playing()) {
        session_->AnswerUndo(agree);
    }
}

bool TNetGame::Tick() {
    if (halted_) {
        return true;
    }
    if (!Playing()) {
        return false;
    }
    session_->Tick();
    return true;
}

bool TNetGame::PlayLocalMove(int distance) {
    return Playing() && session_->PlayLocalMove(distance);
}

bool TNetGame::OtherSideToMove() const {
    if (halted_) {
        return true;
    }
    if (!Playing()) {
        return false;
    }
    return session_->State().SideToMove != localSide_ || session_->WaitingForPeer();
}
