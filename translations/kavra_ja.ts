<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>EncryptionManager</name>
    <message>
        <source>Unlock your clipboard history</source>
        <comment>biometric unlock prompt</comment>
        <translation>クリップボード履歴のロックを解除</translation>
    </message>
</context>
<context>
    <name>Kavra</name>
    <message>
        <source>Record</source>
        <translation>記録</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>マスク</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>保持</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>無視</translation>
    </message>
    <message>
        <source>Treat as Sensitive</source>
        <translation>機密として扱う</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>無制限</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3日間</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7日間</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30日間</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Plain Text</source>
        <translation>プレーンテキスト</translation>
    </message>
    <message>
        <source>Formatting isn’t available for %@.</source>
        <translation>%@は整形できません。</translation>
    </message>
    <message>
        <source>This text isn’t valid UTF-8.</source>
        <translation>このテキストは有効な UTF-8 ではありません。</translation>
    </message>
    <message>
        <source>The formatted text would be too large to show.</source>
        <translation>整形後のテキストが大きすぎて表示できません。</translation>
    </message>
    <message>
        <source>Invalid JSON at line %@, column %@: %@.</source>
        <translation>JSON が無効です（%@ 行目、%@ 列目）：%@。</translation>
    </message>
    <message>
        <source>Invalid XML at line %@, column %@: %@.</source>
        <translation>XML が無効です（%@ 行目、%@ 列目）：%@。</translation>
    </message>
    <message>
        <source>unexpected end of text</source>
        <translation>テキストが途中で終わっています</translation>
    </message>
    <message>
        <source>unexpected character</source>
        <translation>予期しない文字です</translation>
    </message>
    <message>
        <source>the top level must be an object or an array</source>
        <translation>最上位はオブジェクトか配列でなければなりません</translation>
    </message>
    <message>
        <source>unescaped control character in a string</source>
        <translation>文字列にエスケープされていない制御文字があります</translation>
    </message>
    <message>
        <source>invalid escape sequence</source>
        <translation>無効なエスケープシーケンスです</translation>
    </message>
    <message>
        <source>unpaired surrogate</source>
        <translation>対になっていないサロゲートです</translation>
    </message>
    <message>
        <source>invalid number</source>
        <translation>無効な数値です</translation>
    </message>
    <message>
        <source>nested more than 512 levels deep</source>
        <translation>入れ子が 512 階層を超えています</translation>
    </message>
    <message>
        <source>its entities would expand it past the allowed size</source>
        <translation>エンティティを展開すると許容サイズを超えます</translation>
    </message>
    <message>
        <source>Could not update launch at login: %@</source>
        <translation>ログイン時の起動を更新できませんでした: %@</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Kavra Clipboard Manager</source>
        <translation>Kavra クリップボードマネージャ</translation>
    </message>
    <message>
        <source>Toggle Sidebar (%@)</source>
        <translation>サイドバーの表示切替 (%@)</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining</source>
        <translation>ペーストキュー: 残り %@ 件</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining • Collecting</source>
        <translation>ペーストキュー: 残り %@ 件 • 収集中</translation>
    </message>
    <message>
        <source>Open Main Window</source>
        <translation>メインウインドウを開く</translation>
    </message>
    <message>
        <source>Resume Capture</source>
        <translation>記録を再開</translation>
    </message>
    <message>
        <source>Pause Capture</source>
        <translation>記録を一時停止</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>設定…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>アップデートを確認…</translation>
    </message>
    <message>
        <source>Quit Kavra Clipboard</source>
        <translation>Kavra Clipboard を終了</translation>
    </message>
    <message>
        <source>Kavra Clipboard</source>
        <translation>Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra keeps running and recording your copies.</source>
        <translation>Kavra は動作を続け、コピーを記録し続けます。</translation>
    </message>
    <message>
        <source>To bring its window back, open Kavra again from the applications menu or run &quot;kavra&quot;. To quit, press Ctrl+Q in one of its windows or run &quot;kavra --quit&quot;.</source>
        <translation>ウインドウを再び表示するには、アプリケーションメニューから Kavra をもう一度開くか、「kavra」を実行します。終了するには、Kavra のウインドウで Ctrl+Q を押すか、「kavra --quit」を実行します。</translation>
    </message>
    <message>
        <source>Clipboard capture is paused.</source>
        <translation>クリップボードの記録は一時停止中です。</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>ソフトウェアアップデート</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>バージョン %@</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>ダウンロードページを開く</translation>
    </message>
    <message>
        <source>No update feed is configured.</source>
        <translation>アップデートフィードが設定されていません。</translation>
    </message>
    <message>
        <source>The update feed is too large.</source>
        <translation>アップデートフィードが大きすぎます。</translation>
    </message>
    <message>
        <source>Could not reach the update feed: %@</source>
        <translation>アップデートフィードに接続できませんでした: %@</translation>
    </message>
    <message>
        <source>The update feed could not be read.</source>
        <translation>アップデートフィードを読み取れませんでした。</translation>
    </message>
    <message>
        <source>Kavra Clipboard is up to date.</source>
        <translation>Kavra Clipboard は最新です。</translation>
    </message>
    <message>
        <source>A new version is available.</source>
        <translation>新しいバージョンがあります。</translation>
    </message>
    <message>
        <source>The update feed gave a download link that cannot be opened safely.</source>
        <translation>アップデートフィードのダウンロードリンクは安全に開けません。</translation>
    </message>
    <message>
        <source>Nothing to copy.</source>
        <translation>コピーするものがありません。</translation>
    </message>
    <message>
        <source>Clipboard changed while preparing this clip. Please try again.</source>
        <translation>このクリップの準備中にクリップボードが変更されました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Migrating...</source>
        <translation>移行中...</translation>
    </message>
    <message>
        <source>Setup Secure Vault</source>
        <translation>安全な保管庫を設定</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>おかえりなさい</translation>
    </message>
    <message numerus="yes">
        <source>Encrypting %n clips...</source>
        <translation>
            <numerusform>%n 件のクリップを暗号化しています...</numerusform>
        </translation>
    </message>
    <message>
        <source>Create a password to encrypt your clipboard history.</source>
        <translation>クリップボード履歴を暗号化するパスワードを作成してください。</translation>
    </message>
    <message>
        <source>Enter your password to access your clipboard history.</source>
        <translation>クリップボード履歴を開くにはパスワードを入力してください。</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>パスワードを確認</translation>
    </message>
    <message>
        <source>Create Vault &amp; Encrypt</source>
        <translation>保管庫を作成して暗号化</translation>
    </message>
    <message>
        <source>Enter Password</source>
        <translation>パスワードを入力</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>ロック解除</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>パスワードをお忘れですか？</translation>
    </message>
    <message>
        <source>Reset Everything?</source>
        <translation>すべてをリセットしますか？</translation>
    </message>
    <message>
        <source>This will delete all your clipboard history and settings. This cannot be undone.</source>
        <translation>クリップボード履歴と設定がすべて削除されます。この操作は取り消せません。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Erase All Data</source>
        <translation>すべてのデータを消去</translation>
    </message>
    <message>
        <source>Choose Security Mode</source>
        <translation>セキュリティモードを選択</translation>
    </message>
    <message>
        <source>Select how you want to store your clipboard history.</source>
        <translation>クリップボード履歴の保存方法を選択してください。</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>暗号化</translation>
    </message>
    <message>
        <source>Protected with password. Best for sensitive data.</source>
        <translation>パスワードで保護されます。機密データに最適です。</translation>
    </message>
    <message>
        <source>Follow System</source>
    </message>
    <message>
        <source>Search clips... (use @app, AND/OR, &quot;quotes&quot;)</source>
        <translation>クリップを検索... (@app、AND/OR、&quot;引用符&quot; が使えます)</translation>
    </message>
    <message>
        <source>Search clips... (plain mode)</source>
        <translation>クリップを検索... (プレーンモード)</translation>
    </message>
    <message>
        <source>Rich</source>
        <translation>リッチ</translation>
    </message>
    <message>
        <source>Plain</source>
        <translation>プレーン</translation>
    </message>
    <message>
        <source>Fast access without a password.
Data stored as plain text.</source>
        <translation>パスワードなしですばやくアクセス。
データはプレーンテキストで保存されます。</translation>
    </message>
    <message>
        <source>You can switch modes later. Data will be migrated automatically.</source>
        <translation>モードは後から切り替えられます。データは自動的に移行されます。</translation>
    </message>
    <message>
        <source>Finish import or export before switching modes.</source>
        <translation>モードを切り替える前に読み込みまたは書き出しを完了してください。</translation>
    </message>
    <message>
        <source>Unlock before switching modes.</source>
        <translation>モードを切り替える前にロックを解除してください。</translation>
    </message>
    <message>
        <source>Finish import or export before resetting.</source>
        <translation>リセットする前に読み込みまたは書き出しを完了してください。</translation>
    </message>
    <message>
        <source>Failed to prepare migration: </source>
        <translation>移行を準備できませんでした: </translation>
    </message>
    <message>
        <source>Failed to mark clip sensitive: %@</source>
        <translation>クリップを機密としてマークできませんでした: %@</translation>
    </message>
    <message>
        <source>Failed to update sensitive flag: %@</source>
        <translation>機密フラグを更新できませんでした: %@</translation>
    </message>
    <message>
        <source>Authentication is not available on this device.</source>
        <translation>このデバイスでは認証を利用できません。</translation>
    </message>
    <message>
        <source>Unlock sensitive clipboard content</source>
        <translation>機密性の高いクリップボードの内容のロックを解除</translation>
    </message>
    <message>
        <source>Migrating to Encrypted Mode</source>
        <translation>暗号化モードに移行中</translation>
    </message>
    <message>
        <source>Migrating to Plain Mode</source>
        <translation>通常モードに移行中</translation>
    </message>
    <message>
        <source>Starting import...</source>
        <translation>インポートを開始しています...</translation>
    </message>
    <message>
        <source>Authentication Required</source>
        <translation>認証が必要です</translation>
    </message>
    <message>
        <source>Login password</source>
        <translation>ログインパスワード</translation>
    </message>
    <message>
        <source>No matching apps</source>
        <translation>一致するアプリはありません</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>画像</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>まとめる</translation>
    </message>
    <message>
        <source>Show delete actions</source>
        <translation>削除ボタンを表示</translation>
    </message>
    <message>
        <source>Hide delete actions</source>
        <translation>削除ボタンを隠す</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>はじめる</translation>
    </message>
    <message>
        <source>Incorrect password. Try again.</source>
        <translation>パスワードが正しくありません。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Authentication was cancelled.</source>
        <translation>認証がキャンセルされました。</translation>
    </message>
    <message>
        <source>This shortcut is reserved. Try another.</source>
        <translation>このショートカットは予約されています。別のものをお試しください。</translation>
    </message>
    <message>
        <source>This shortcut appears to be in use by another app. Try a different combination.</source>
        <translation>このショートカットは別のアプリで使用されているようです。別の組み合わせをお試しください。</translation>
    </message>
    <message>
        <source>Accessibility Permission Required</source>
        <translation>アクセシビリティの許可が必要です</translation>
    </message>
    <message>
        <source>Kavra Clipboard needs accessibility permissions to enable keyboard navigation in the sidebar without stealing focus from your current application.</source>
        <translation>Kavra Clipboard は、現在のアプリケーションからフォーカスを奪わずにサイドバーをキーボードで操作するために、アクセシビリティの許可を必要とします。</translation>
    </message>
    <message>
        <source>Without this permission, typing and arrow keys may not work correctly in the sidebar.</source>
        <translation>この許可がないと、サイドバーで文字入力や矢印キーが正しく動作しない場合があります。</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>後で</translation>
    </message>
    <message>
        <source>Failed to store clip: %@</source>
        <translation>クリップを保存できませんでした: %@</translation>
    </message>
    <message>
        <source>The history file is damaged. Nothing more is saved until Kavra is quit and opened again.</source>
        <translation>履歴ファイルが破損しています。Kavra を終了して再度開くまで、何も保存されません。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>ディスクがいっぱいです。</translation>
    </message>
    <message>
        <source>The history file could not be read or written.</source>
        <translation>履歴ファイルを読み書きできませんでした。</translation>
    </message>
    <message>
        <source>Kavra may not write to the history file.</source>
        <translation>Kavra には履歴ファイルへの書き込み権限がありません。</translation>
    </message>
    <message>
        <source>The history file is in use by another program.</source>
        <translation>履歴ファイルは別のプログラムが使用中です。</translation>
    </message>
    <message>
        <source>The history file could not be opened.</source>
        <translation>履歴ファイルを開けませんでした。</translation>
    </message>
    <message>
        <source>It was stopped when Kavra quit.</source>
        <translation>Kavra の終了時に中止されました。</translation>
    </message>
    <message>
        <source>The clip is no longer in the history.</source>
        <translation>このクリップはもう履歴にありません。</translation>
    </message>
    <message>
        <source>The history file was made by a newer version of Kavra.</source>
        <translation>履歴ファイルは新しいバージョンの Kavra で作成されています。</translation>
    </message>
    <message>
        <source>The history file is a symbolic link, which Kavra does not open.</source>
        <translation>履歴ファイルはシンボリックリンクのため、Kavra は開きません。</translation>
    </message>
    <message>
        <source>The history could not be read or saved.</source>
        <translation>履歴を読み込むことも保存することもできませんでした。</translation>
    </message>
    <message>
        <source>Kavra may not write to its history folder.</source>
        <translation>Kavra には履歴フォルダへの書き込み権限がありません。</translation>
    </message>
    <message>
        <source>A file of the history could not be read or written.</source>
        <translation>履歴のファイルを読み書きできませんでした。</translation>
    </message>
    <message>
        <source>There was not enough memory.</source>
        <translation>メモリが不足しています。</translation>
    </message>
    <message>
        <source>Copies are not being saved: %@</source>
        <translation>コピーが保存されていません: %@</translation>
    </message>
    <message>
        <source>View Clipboard Content</source>
        <translation>クリップボードの内容を表示</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Finish encryption setup in the popup window.</source>
        <translation>ポップアップウインドウで暗号化の設定を完了してください。</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>デバッグ</translation>
    </message>
    <message>
        <source>Reveal Database</source>
        <translation>データベースを表示</translation>
    </message>
    <message>
        <source>Delete Actions</source>
        <translation>削除操作</translation>
    </message>
    <message>
        <source>Onboarding</source>
        <translation>ガイド</translation>
    </message>
    <message>
        <source>Reopen onboarding</source>
        <translation>ガイドをもう一度開く</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>設定を開く</translation>
    </message>
    <message>
        <source>No Clips</source>
        <translation>クリップはありません</translation>
    </message>
    <message>
        <source>Copy something to get started.</source>
        <translation>何かをコピーして始めましょう。</translation>
    </message>
    <message>
        <source>No text clips</source>
        <translation>テキストのクリップはありません</translation>
    </message>
    <message>
        <source>Try another filter.</source>
        <translation>別のフィルタを試してください。</translation>
    </message>
    <message>
        <source>No images</source>
        <translation>画像はありません</translation>
    </message>
    <message>
        <source>No results for &quot;%@&quot;</source>
        <translation>&quot;%@&quot; の結果はありません</translation>
    </message>
    <message>
        <source>Add to Paste Queue</source>
        <translation>ペーストキューに追加</translation>
    </message>
    <message>
        <source>Back to results</source>
        <translation>結果に戻る</translation>
    </message>
    <message>
        <source>Copy Clip</source>
        <translation>クリップをコピー</translation>
    </message>
    <message>
        <source>Delete Clip</source>
        <translation>クリップを削除</translation>
    </message>
    <message>
        <source>Duplicate Count</source>
        <translation>重複数</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>Reveal in file manager</source>
        <translation>ファイルマネージャで表示</translation>
    </message>
    <message>
        <source>Searching more...</source>
        <translation>さらに検索中...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>検索中...</translation>
    </message>
    <message>
        <source>Sensitive Clip</source>
        <translation>機密クリップ</translation>
    </message>
    <message>
        <source>Sensitive content hidden. Unlock to view.</source>
        <translation>機密コンテンツは非表示です。ロックを解除して表示してください。</translation>
    </message>
    <message>
        <source>Show history around this clip</source>
        <translation>このクリップ前後の履歴を表示</translation>
    </message>
    <message>
        <source>Showing history around a clip</source>
        <translation>クリップ前後の履歴を表示中</translation>
    </message>
    <message>
        <source>Type at least 3 characters to search.</source>
        <translation>検索するには 3 文字以上入力してください。</translation>
    </message>
    <message>
        <source>Untitled File</source>
        <translation>無題のファイル</translation>
    </message>
    <message>
        <source>Use @app or type at least 3 characters to search.</source>
        <translation>@app を使うか、3 文字以上入力して検索してください。</translation>
    </message>
    <message>
        <source>Preview Clip</source>
        <translation>クリップをプレビュー</translation>
    </message>
    <message>
        <source>Could not register this shortcut (%@).</source>
        <translation>このショートカットを登録できませんでした (%@)。</translation>
    </message>
    <message>
        <source>Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>自動ペーストは利用できません。クリップボードの準備ができているので Ctrl+V でペーストしてください。</translation>
    </message>
    <message>
        <source>Delete failed: %@</source>
        <translation>削除できませんでした: %@</translation>
    </message>
    <message>
        <source>Could not load clips: %@</source>
        <translation>クリップを読み込めませんでした: %@</translation>
    </message>
    <message>
        <source>Could not load clips</source>
        <translation>クリップを読み込めませんでした</translation>
    </message>
    <message>
        <source>This queued clip is no longer in history. Remove it to continue.</source>
        <translation>このキューのクリップは履歴にありません。削除してから続けてください。</translation>
    </message>
    <message>
        <source>Nothing to paste for this item.</source>
        <translation>この項目にはペーストする内容がありません。</translation>
    </message>
    <message>
        <source>Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>貼り付け先のアプリを前面にできませんでした。クリップボードの準備ができているので Ctrl+V でペーストしてください。</translation>
    </message>
    <message>
        <source>Clipboard changed before paste. Please try again.</source>
        <translation>ペーストの前にクリップボードが変更されました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Could not prepare clipboard content in time.</source>
        <translation>クリップボードの内容を時間内に準備できませんでした。</translation>
    </message>
    <message>
        <source>Sensitive content</source>
        <translation>機密性の高い内容</translation>
    </message>
    <message>
        <source>Paste Queue</source>
        <translation>ペーストキュー</translation>
    </message>
    <message>
        <source>Collecting new copies</source>
        <translation>新しいコピーを収集中</translation>
    </message>
    <message>
        <source>Paste Next</source>
        <translation>次をペースト</translation>
    </message>
    <message>
        <source>Copy Next</source>
        <translation>次をコピー</translation>
    </message>
    <message>
        <source>Paste next queued clip (Ctrl+↩)</source>
        <translation>キューの次のクリップをペースト (Ctrl+↩)</translation>
    </message>
    <message>
        <source>Copy next clip, then press Ctrl+V in your destination app.</source>
        <translation>次のクリップをコピーしてから、貼り付け先のアプリで Ctrl+V を押してください。</translation>
    </message>
    <message>
        <source>Next:</source>
        <translation>次:</translation>
    </message>
    <message>
        <source>Queue complete</source>
        <translation>キュー完了</translation>
    </message>
    <message>
        <source>Paste several clips one at a time.</source>
        <translation>複数のクリップを 1 つずつペーストします。</translation>
    </message>
    <message>
        <source>Collect New Copies</source>
        <translation>新しいコピーを収集</translation>
    </message>
    <message>
        <source>Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.</source>
        <translation>収集をオンにしてクリップをコピーすると、同じ順番でペーストできます。履歴から + でクリップを追加することもできます。</translation>
    </message>
    <message>
        <source>Add Recent Copies</source>
        <translation>最近のコピーを追加</translation>
    </message>
    <message>
        <source>Last %@ copies (oldest first)</source>
        <translation>直近 %@ 件のコピー (古い順)</translation>
    </message>
    <message>
        <source>Add Selected (%@)</source>
        <translation>選択項目を追加 (%@)</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>順番を逆にする</translation>
    </message>
    <message>
        <source>Clear Queue</source>
        <translation>キューを消去</translation>
    </message>
    <message>
        <source>Move earlier</source>
        <translation>前へ移動</translation>
    </message>
    <message>
        <source>Move later</source>
        <translation>後ろへ移動</translation>
    </message>
    <message>
        <source>Remove from queue</source>
        <translation>キューから削除</translation>
    </message>
    <message>
        <source>Open the sidebar and press Ctrl+↩ to paste the next clip. The queue stays ready between pastes.</source>
        <translation>サイドバーを開いて Ctrl+↩ を押すと次のクリップをペーストします。キューはペーストの合間も準備されたままです。</translation>
    </message>
    <message>
        <source>Copy Next advances the queue. Paste with Ctrl+V in your destination, or use Paste Next in the sidebar.</source>
        <translation>「次をコピー」でキューが進みます。貼り付け先で Ctrl+V でペーストするか、サイドバーの「次をペースト」を使ってください。</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Shortcut: %@</source>
        <translation>ショートカット: %@</translation>
    </message>
    <message>
        <source>Pin sidebar (disable auto-hide)</source>
        <translation>サイドバーを固定 (自動的に隠さない)</translation>
    </message>
    <message>
        <source>Unpin sidebar (enable auto-hide)</source>
        <translation>サイドバーの固定を解除 (自動的に隠す)</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>ドラッグ</translation>
    </message>
    <message>
        <source>Drag to reposition sidebar</source>
        <translation>ドラッグしてサイドバーを移動</translation>
    </message>
    <message>
        <source>Session Locked</source>
        <translation>セッションはロックされています</translation>
    </message>
    <message>
        <source>Kavra Locked</source>
        <translation>Kavra はロックされています</translation>
    </message>
    <message>
        <source>Please setup your vault in the main window.</source>
        <translation>メインウインドウで保管庫を設定してください。</translation>
    </message>
    <message>
        <source>Use biometric unlock or enter password to continue.</source>
        <translation>続けるには生体認証でロックを解除するか、パスワードを入力してください。</translation>
    </message>
    <message>
        <source>Use biometric unlock</source>
        <translation>生体認証でロックを解除</translation>
    </message>
    <message>
        <source>Migration in Progress</source>
        <translation>移行中</translation>
    </message>
    <message>
        <source>Clipboard history is temporarily unavailable while migration runs in the popup window.</source>
        <translation>ポップアップウインドウで移行を実行している間、クリップボード履歴は一時的に利用できません。</translation>
    </message>
    <message>
        <source>Bring Popup to Front</source>
        <translation>ポップアップを前面に表示</translation>
    </message>
    <message>
        <source>Try a different search.</source>
        <translation>別の検索を試してください。</translation>
    </message>
    <message>
        <source>No clips yet</source>
        <translation>クリップはまだありません</translation>
    </message>
    <message>
        <source>selected</source>
        <translation>選択済み</translation>
    </message>
    <message>
        <source>unselected</source>
        <translation>未選択</translation>
    </message>
    <message>
        <source>General</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>プライバシー</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>キーボード</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>サイドバー</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>データ</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>外観</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>テーマ</translation>
    </message>
    <message>
        <source>Choose your preferred appearance.</source>
        <translation>好みの外観を選択します。</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Override app display language.</source>
        <translation>アプリの表示言語を変更します。</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>フィードバック</translation>
    </message>
    <message>
        <source>Sound on Copy</source>
        <translation>コピー時のサウンド</translation>
    </message>
    <message>
        <source>Audible feedback on capture.</source>
        <translation>取り込み時に音で知らせます。</translation>
    </message>
    <message>
        <source>Sound Effect</source>
        <translation>効果音</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>System</source>
        <translation>システム</translation>
    </message>
    <message>
        <source>Start Kavra at login</source>
        <translation>ログイン時に Kavra を起動</translation>
    </message>
    <message>
        <source>Kavra will open automatically when you sign in.</source>
        <translation>サインイン時に Kavra が自動的に開きます。</translation>
    </message>
    <message>
        <source>Open Kavra automatically when you sign in.</source>
        <translation>サインイン時に Kavra を自動的に開きます。</translation>
    </message>
    <message>
        <source>Approval is required in your desktop's startup settings.</source>
        <translation>デスクトップの自動起動設定で承認が必要です。</translation>
    </message>
    <message>
        <source>Launch at login is unavailable on this computer.</source>
        <translation>このコンピュータではログイン時の起動を利用できません。</translation>
    </message>
    <message>
        <source>Your desktop requires approval before Kavra can start at login.</source>
        <translation>Kavra をログイン時に起動するには、デスクトップでの承認が必要です。</translation>
    </message>
    <message>
        <source>Open Autostart Folder</source>
        <translation>自動起動フォルダを開く</translation>
    </message>
    <message>
        <source>Show system tray icon</source>
        <translation>システムトレイにアイコンを表示</translation>
    </message>
    <message>
        <source>Keep quick access available when the main window is closed.</source>
        <translation>メインウインドウを閉じてもすばやくアクセスできるようにします。</translation>
    </message>
    <message>
        <source>Hide taskbar icon</source>
        <translation>タスクバーのアイコンを隠す</translation>
    </message>
    <message>
        <source>Run primarily from the system tray.</source>
        <translation>主にシステムトレイから使います。</translation>
    </message>
    <message>
        <source>Requires the system tray icon so Quit and Settings stay reachable.</source>
        <translation>「終了」と「設定」に届くよう、システムトレイのアイコンが必要です。</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>バージョン</translation>
    </message>
    <message>
        <source>Automatic Updates</source>
        <translation>自動アップデート</translation>
    </message>
    <message>
        <source>Periodically check for new versions.</source>
        <translation>新しいバージョンを定期的に確認します。</translation>
    </message>
    <message>
        <source>Manual Update Check</source>
        <translation>手動でアップデートを確認</translation>
    </message>
    <message>
        <source>Check for updates now.</source>
        <translation>今すぐアップデートを確認します。</translation>
    </message>
    <message>
        <source>What's New</source>
        <translation>新機能</translation>
    </message>
    <message>
        <source>Security Mode</source>
        <translation>セキュリティモード</translation>
    </message>
    <message>
        <source>Current: %@</source>
        <translation>現在: %@</translation>
    </message>
    <message>
        <source>Switch to %@</source>
        <translation>%@ に切り替え</translation>
    </message>
    <message>
        <source>Switching modes migrates your clips into the selected mode.</source>
        <translation>モードを切り替えると、クリップは選択したモードに移行されます。</translation>
    </message>
    <message>
        <source>Unlock and finish any migration before changing modes.</source>
        <translation>モードを変更する前に、ロックを解除して移行を完了してください。</translation>
    </message>
    <message>
        <source>Auto-Lock</source>
        <translation>自動ロック</translation>
    </message>
    <message>
        <source>Require your password after inactivity.</source>
        <translation>操作がない状態が続いたらパスワードを要求します。</translation>
    </message>
    <message>
        <source>Lock After</source>
        <translation>ロックまでの時間</translation>
    </message>
    <message>
        <source>Minutes of inactivity before requiring re-authentication.</source>
        <translation>再認証を求めるまでの無操作時間（分）。</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1分</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2分</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5分</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10分</translation>
    </message>
    <message>
        <source>15 min</source>
        <translation>15分</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30分</translation>
    </message>
    <message>
        <source>Sensitive Data</source>
        <translation>機密データ</translation>
    </message>
    <message>
        <source>Mask or skip sensitive text on capture.</source>
        <translation>取り込み時に機密テキストを伏せるかスキップします。</translation>
    </message>
    <message>
        <source>Sensitive Clipboard Marker</source>
        <translation>機密クリップボードマーカー</translation>
    </message>
    <message>
        <source>When an app marks clipboard content as sensitive, keep it or ignore it.</source>
        <translation>アプリがクリップボードの内容を機密として示したときに、保持するか無視するかを選びます。</translation>
    </message>
    <message>
        <source>Lock Sensitive Content</source>
        <translation>機密コンテンツをロック</translation>
    </message>
    <message>
        <source>Require your password before sensitive clips can be viewed or copied.</source>
        <translation>機密クリップを表示またはコピーする前にパスワードを要求します。</translation>
    </message>
    <message>
        <source>Sensitive Content Access</source>
        <translation>機密コンテンツへのアクセス</translation>
    </message>
    <message>
        <source>Sensitive clips are currently unlocked.</source>
        <translation>機密クリップは現在ロック解除されています。</translation>
    </message>
    <message>
        <source>Sensitive clips are locked.</source>
        <translation>機密クリップはロックされています。</translation>
    </message>
    <message>
        <source>Lock Now</source>
        <translation>今すぐロック</translation>
    </message>
    <message>
        <source>Unlock Now</source>
        <translation>今すぐロック解除</translation>
    </message>
    <message>
        <source>Per-App Capture Rules</source>
        <translation>アプリごとの取り込みルール</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Add from Recent Apps</source>
        <translation>最近使ったアプリから追加</translation>
    </message>
    <message>
        <source>App ID (e.g. org.gnome.TextEditor)</source>
        <translation>アプリ ID（例: org.gnome.TextEditor）</translation>
    </message>
    <message>
        <source>App Name (optional)</source>
        <translation>アプリ名（省略可）</translation>
    </message>
    <message>
        <source>Update Rule</source>
        <translation>ルールを更新</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>ルールを追加</translation>
    </message>
    <message>
        <source>No app rules configured.</source>
        <translation>アプリのルールは設定されていません。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>History Retention</source>
        <translation>履歴の保持</translation>
    </message>
    <message>
        <source>Keep clipboard history for a rolling time window.</source>
        <translation>クリップボード履歴を一定期間だけ保持します。</translation>
    </message>
    <message>
        <source>Switch Security Mode?</source>
        <translation>セキュリティモードを切り替えますか？</translation>
    </message>
    <message>
        <source>Are you sure you want to switch to %@ mode? Your clips will be migrated.</source>
        <translation>%@ モードに切り替えてもよろしいですか？クリップは移行されます。</translation>
    </message>
    <message>
        <source>Reduce Retention?</source>
        <translation>保持期間を短くしますか？</translation>
    </message>
    <message>
        <source>Changing retention to %@ will remove older clipboard history during scheduled cleanup.</source>
        <translation>保持期間を %@ に変更すると、定期クリーンアップで古いクリップボード履歴が削除されます。</translation>
    </message>
    <message>
        <source>Reduce Retention</source>
        <translation>保持期間を短くする</translation>
    </message>
    <message>
        <source>Close Preview</source>
        <translation>プレビューを閉じる</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>プレビュー</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>クリップボードにコピー</translation>
    </message>
    <message>
        <source>Unlock sensitive content</source>
        <translation>機密コンテンツのロックを解除</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>アクティビティ</translation>
    </message>
    <message>
        <source>Loading activity...</source>
        <translation>アクティビティを読み込み中...</translation>
    </message>
    <message>
        <source>No activity yet</source>
        <translation>アクティビティはまだありません</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>コピー済み</translation>
    </message>
    <message>
        <source>Pasted</source>
        <translation>ペースト済み</translation>
    </message>
    <message>
        <source>Unknown App</source>
        <translation>不明なアプリ</translation>
    </message>
    <message>
        <source>Show history around this occurrence</source>
        <translation>この操作の前後の履歴を表示</translation>
    </message>
    <message>
        <source>Loading types...</source>
        <translation>タイプを読み込み中...</translation>
    </message>
    <message>
        <source>No additional types stored</source>
        <translation>追加のタイプは保存されていません</translation>
    </message>
    <message>
        <source>Rich types are captured for new clipboard entries.</source>
        <translation>リッチタイプは新しいクリップボード項目で取り込まれます。</translation>
    </message>
    <message>
        <source>Item %@</source>
        <translation>項目 %@</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>展開</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>折りたたみ</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>検索…</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>検索を消去</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>前の一致</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>次の一致</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>整形</translation>
    </message>
    <message>
        <source>Disable Word Wrap</source>
        <translation>行の折り返しをオフにする</translation>
    </message>
    <message>
        <source>Enable Word Wrap</source>
        <translation>行の折り返しをオンにする</translation>
    </message>
    <message>
        <source>Word Wrap On</source>
        <translation>行の折り返し：オン</translation>
    </message>
    <message>
        <source>Word Wrap Off</source>
        <translation>行の折り返し：オフ</translation>
    </message>
    <message>
        <source>Auto (%@)</source>
        <translation>自動（%@）</translation>
    </message>
    <message>
        <source>Format Failed</source>
        <translation>整形に失敗しました</translation>
    </message>
    <message>
        <source>No Preview</source>
        <translation>プレビューなし</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n clips. Skipped %@ already existing.</source>
        <translation>
            <numerusform>%n 件のクリップを読み込みました。既存の %@ 件をスキップしました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips.</source>
        <translation>
            <numerusform>%n 件のクリップを書き出しました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips; %@</source>
        <translation>
            <numerusform>%n 件のクリップを書き出しました。%@</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read and were left out.</source>
        <translation>
            <numerusform>%n 件は読み取れなかったため除外しました。</numerusform>
        </translation>
    </message>
    <message>
        <source>Clipboard data is temporarily hidden while migration completes in the popup window.</source>
        <translation>ポップアップウインドウで移行が完了するまで、クリップボードのデータは一時的に非表示になります。</translation>
    </message>
    <message numerus="yes">
        <source>Importing %n clips...</source>
        <translation>
            <numerusform>%n 件のクリップを読み込んでいます...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %@/%n clips</source>
        <translation>
            <numerusform>%@/%n 件のクリップを読み込みました</numerusform>
        </translation>
    </message>
    <message>
        <source>Migration complete. Source store removed.</source>
        <translation>移行が完了しました。移行元のストアは削除されました。</translation>
    </message>
    <message>
        <source>No clips to migrate.</source>
        <translation>移行するクリップはありません。</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Creating destination...</source>
        <translation>移行を準備しています。移行先を作成しています...</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Waiting for unlock...</source>
        <translation>移行を準備しています。ロック解除を待っています...</translation>
    </message>
    <message>
        <source>Some data could not be erased: </source>
        <translation>一部のデータを消去できませんでした: </translation>
    </message>
    <message>
        <source>Migration complete, but the old storage folder could not be removed: </source>
        <translation>移行は完了しましたが、古い保存フォルダを削除できませんでした: </translation>
    </message>
    <message>
        <source>This clip is no longer in history.</source>
        <translation>このクリップは履歴にありません。</translation>
    </message>
    <message>
        <source>Loading image...</source>
        <translation>画像を読み込み中...</translation>
    </message>
    <message>
        <source>Extracted Text (OCR)</source>
        <translation>抽出されたテキスト (OCR)</translation>
    </message>
    <message>
        <source>Recognized from this image. Accuracy may vary.</source>
        <translation>この画像から認識されました。精度は異なる場合があります。</translation>
    </message>
    <message>
        <source>%@ files</source>
        <translation>%@ 個のファイル</translation>
    </message>
    <message>
        <source>View in file manager</source>
        <translation>ファイルマネージャで表示</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>File not available.</source>
        <translation>ファイルを利用できません。</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Set an Encryption Password</source>
        <translation>暗号化パスワードを設定</translation>
    </message>
    <message>
        <source>Create a password to encrypt %@.</source>
        <translation>%@を暗号化するパスワードを作成してください。</translation>
    </message>
    <message numerus="yes">
        <source>%n clips</source>
        <translation>
            <numerusform>%n 件のクリップ</numerusform>
        </translation>
    </message>
    <message>
        <source>your clipboard history</source>
        <translation>クリップボード履歴</translation>
    </message>
    <message>
        <source>Passwords must match.</source>
        <translation>パスワードが一致しません。</translation>
    </message>
    <message>
        <source>Cancel Migration</source>
        <translation>移行をキャンセル</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Create &amp; Encrypt</source>
        <translation>作成して暗号化</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>処理中...</translation>
    </message>
    <message numerus="yes">
        <source>%@%% of %n clips</source>
        <translation>
            <numerusform>%n 件中 %1$@%%</numerusform>
        </translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Search clips...</source>
        <translation>クリップを検索...</translation>
    </message>
    <message>
        <source>Powerful Search</source>
        <translation>強力な検索</translation>
    </message>
    <message>
        <source>Find anything you've copied</source>
        <translation>コピーしたものを何でも見つけられます</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Welcome to Kavra</source>
        <translation>Kavra へようこそ</translation>
    </message>
    <message>
        <source>Accessibility Permission</source>
        <translation>アクセシビリティの許可</translation>
    </message>
    <message>
        <source>Instant Search</source>
        <translation>インスタント検索</translation>
    </message>
    <message>
        <source>Type to search your entire clipboard history</source>
        <translation>入力するだけでクリップボード履歴全体を検索</translation>
    </message>
    <message>
        <source>Exact Phrases</source>
        <translation>完全一致フレーズ</translation>
    </message>
    <message>
        <source>Use &quot;quotes&quot; for exact phrase matching</source>
        <translation>&quot;引用符&quot;で囲むとフレーズ完全一致で検索</translation>
    </message>
    <message>
        <source>Context History</source>
        <translation>前後の履歴</translation>
    </message>
    <message>
        <source>See what you copied before and after any clip</source>
        <translation>任意のクリップの前後にコピーした内容を確認</translation>
    </message>
    <message>
        <source>Quick Navigation</source>
        <translation>クイックナビゲーション</translation>
    </message>
    <message>
        <source>Navigate your history with ease</source>
        <translation>履歴をかんたんに移動</translation>
    </message>
    <message>
        <source>Move selection</source>
        <translation>選択を移動</translation>
    </message>
    <message>
        <source>Paste clip</source>
        <translation>クリップを貼り付け</translation>
    </message>
    <message>
        <source>Multi-Select</source>
        <translation>複数選択</translation>
    </message>
    <message>
        <source>Select and paste multiple items at once</source>
        <translation>複数の項目をまとめて選択して貼り付け</translation>
    </message>
    <message>
        <source>Shift + Arrow</source>
        <translation>Shift + 矢印キー</translation>
    </message>
    <message>
        <source>Extend selection range up or down</source>
        <translation>選択範囲を上下に広げる</translation>
    </message>
    <message>
        <source>Ctrl + Arrow</source>
        <translation>Ctrl + 矢印キー</translation>
    </message>
    <message>
        <source>Move cursor without changing selection</source>
        <translation>選択を変えずにカーソルを移動</translation>
    </message>
    <message>
        <source>Shift + Click</source>
        <translation>Shift + クリック</translation>
    </message>
    <message>
        <source>Select a range of items</source>
        <translation>項目の範囲を選択</translation>
    </message>
    <message>
        <source>Ctrl + Click</source>
        <translation>Ctrl + クリック</translation>
    </message>
    <message>
        <source>Toggle individual item selection</source>
        <translation>項目ごとに選択を切り替え</translation>
    </message>
    <message>
        <source>Enter to Paste</source>
        <translation>Enter で貼り付け</translation>
    </message>
    <message>
        <source>Selected items are combined with newlines</source>
        <translation>選択した項目は改行でつないで貼り付けます</translation>
    </message>
    <message>
        <source>Sound Feedback</source>
        <translation>サウンドフィードバック</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>ショートカット</translation>
    </message>
    <message>
        <source>Global Shortcut</source>
        <translation>グローバルショートカット</translation>
    </message>
    <message>
        <source>Sidebar Behavior</source>
        <translation>サイドバーの動作</translation>
    </message>
    <message>
        <source>Your clipboard, organized.</source>
        <translation>クリップボードを、整理整頓。</translation>
    </message>
    <message>
        <source>Choose your language</source>
        <translation>言語を選択してください</translation>
    </message>
    <message>
        <source>Some apps mark copied content as sensitive. Choose whether to keep or ignore those clips.</source>
        <translation>一部のアプリはコピーした内容を機密としてマークします。それらのクリップを保存するか無視するかを選択してください。</translation>
    </message>
    <message>
        <source>Save marked sensitive clips.</source>
        <translation>機密マーク付きのクリップを保存します。</translation>
    </message>
    <message>
        <source>Skip marked sensitive clips.</source>
        <translation>機密マーク付きのクリップをスキップします。</translation>
    </message>
    <message>
        <source>Kavra needs accessibility permission to use global keyboard shortcuts.</source>
        <translation>グローバルキーボードショートカットを使用するには、Kavra にアクセシビリティの許可が必要です。</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>再確認</translation>
    </message>
    <message>
        <source>Skip for Now</source>
        <translation>今はスキップ</translation>
    </message>
    <message>
        <source>Manual Setup</source>
        <translation>手動設定</translation>
    </message>
    <message>
        <source>Log out and choose an X11 (Xorg) desktop at the login screen</source>
        <translation>ログアウトし、ログイン画面で X11 (Xorg) デスクトップを選択してください</translation>
    </message>
    <message>
        <source>Make sure the X server offers the XTEST extension (it is on by default)</source>
        <translation>X サーバーで XTEST 拡張機能が有効になっていることを確認してください (デフォルトで有効です)</translation>
    </message>
    <message>
        <source>Start Kavra Clipboard Manager again</source>
        <translation>Kavra Clipboard Manager を再起動してください</translation>
    </message>
    <message>
        <source>Return here and click 'Check Again'</source>
        <translation>ここに戻り「再確認」をクリックしてください</translation>
    </message>
    <message>
        <source>When your desktop asks, allow Kavra Clipboard Manager to control the keyboard</source>
        <translation>デスクトップから確認されたら、Kavra Clipboard Manager にキーボードの操作を許可してください</translation>
    </message>
    <message>
        <source>If you dismissed the request, click 'Check Again' to be asked again</source>
        <translation>要求を閉じてしまった場合は、「再確認」をクリックすると再び確認されます</translation>
    </message>
    <message>
        <source>Without it, paste the chosen clip yourself with Ctrl+V</source>
        <translation>許可しない場合は、選んだクリップを Ctrl+V で自分で貼り付けてください</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop</source>
        <translation>このデスクトップではカーソル位置への貼り付けは利用できません</translation>
    </message>
    <message>
        <source>Clips you choose in the sidebar stay on the clipboard</source>
        <translation>サイドバーで選んだクリップはクリップボードに残ります</translation>
    </message>
    <message>
        <source>Paste them into your app with Ctrl+V</source>
        <translation>アプリで Ctrl+V を押して貼り付けてください</translation>
    </message>
    <message>
        <source>Permission granted!</source>
        <translation>許可されました!</translation>
    </message>
    <message>
        <source>Choose a sound to play when copying</source>
        <translation>コピー時に再生するサウンドを選択してください</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Tip: You can change this anytime in Settings</source>
        <translation>ヒント: これは設定でいつでも変更できます</translation>
    </message>
    <message>
        <source>Toggle the sidebar from anywhere.</source>
        <translation>どこからでもサイドバーを切り替えます。</translation>
    </message>
    <message>
        <source>Press keys...</source>
        <translation>キーを押してください...</translation>
    </message>
    <message>
        <source>Sidebar Layout</source>
        <translation>サイドバーのレイアウト</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>幅</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Edge Padding</source>
        <translation>端からの間隔</translation>
    </message>
    <message>
        <source>Access Kavra from anywhere</source>
        <translation>どこからでも Kavra にアクセス</translation>
    </message>
    <message>
        <source>Your current shortcut:</source>
        <translation>現在のショートカット:</translation>
    </message>
    <message>
        <source>Change Shortcut</source>
        <translation>ショートカットを変更</translation>
    </message>
    <message>
        <source>Use Default</source>
        <translation>デフォルトを使用</translation>
    </message>
    <message>
        <source>Tip: Use a combination like Ctrl+Alt+V or Ctrl+Super+C</source>
        <translation>ヒント: Ctrl+Alt+V や Ctrl+Super+C のような組み合わせを使用してください</translation>
    </message>
    <message>
        <source>Recording cancelled.</source>
        <translation>記録をキャンセルしました。</translation>
    </message>
    <message>
        <source>Press a key combination...</source>
        <translation>キーの組み合わせを押してください...</translation>
    </message>
    <message>
        <source>Please add a modifier like Ctrl, Alt, or Super</source>
        <translation>Ctrl、Alt、Super などの修飾キーを追加してください</translation>
    </message>
    <message>
        <source>Press a combination...</source>
        <translation>組み合わせを押してください...</translation>
    </message>
    <message>
        <source>Add at least one modifier (Ctrl, Alt, Shift, Super)</source>
        <translation>修飾キーを 1 つ以上追加してください (Ctrl、Alt、Shift、Super)</translation>
    </message>
    <message>
        <source>Shortcut set to %@</source>
        <translation>ショートカットを %@ に設定しました</translation>
    </message>
    <message>
        <source>Could not set this shortcut.</source>
        <translation>このショートカットを設定できませんでした。</translation>
    </message>
    <message>
        <source>Reset to default</source>
        <translation>デフォルトに戻しました</translation>
    </message>
    <message>
        <source>Choose how the sidebar behaves and where it appears</source>
        <translation>サイドバーの動作と表示位置を選択してください</translation>
    </message>
    <message>
        <source>Behavior</source>
        <translation>動作</translation>
    </message>
    <message>
        <source>Auto Hide</source>
        <translation>自動的に隠す</translation>
    </message>
    <message>
        <source>Sidebar hides when you click outside or switch apps</source>
        <translation>外側をクリックするかアプリを切り替えるとサイドバーが隠れます</translation>
    </message>
    <message>
        <source>Manual Hide</source>
        <translation>手動で隠す</translation>
    </message>
    <message>
        <source>Sidebar stays open until you toggle it again</source>
        <translation>もう一度切り替えるまでサイドバーは開いたままです</translation>
    </message>
    <message>
        <source>Hide sidebar when clicking outside or switching apps.</source>
        <translation>外側をクリックしたりアプリを切り替えたりするとサイドバーを隠します。</translation>
    </message>
    <message>
        <source>Sidebar Width</source>
        <translation>サイドバーの幅</translation>
    </message>
    <message>
        <source>Adjust the overlay width.</source>
        <translation>オーバーレイの幅を調整します。</translation>
    </message>
    <message>
        <source>Sidebar Side</source>
        <translation>サイドバーの位置</translation>
    </message>
    <message>
        <source>Choose the edge where the sidebar snaps.</source>
        <translation>サイドバーを寄せる画面の端を選択します。</translation>
    </message>
    <message>
        <source>Distance from the selected screen edge.</source>
        <translation>選択した画面の端からの距離です。</translation>
    </message>
    <message>
        <source>%@ px</source>
        <translation>%@ px</translation>
    </message>
    <message>
        <source>Visible max on this screen at current width: %@ px</source>
        <translation>現在の幅でこの画面に表示できる最大値: %@ px</translation>
    </message>
    <message>
        <source>Reset Everything</source>
        <translation>すべてをリセット</translation>
    </message>
    <message>
        <source>Clear all clips and settings.</source>
        <translation>すべてのクリップと設定を消去します。</translation>
    </message>
    <message>
        <source>Export Settings</source>
        <translation>設定を書き出す</translation>
    </message>
    <message>
        <source>Save app preferences (password not included).</source>
        <translation>アプリの環境設定を保存します (パスワードは含まれません)。</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>書き出す</translation>
    </message>
    <message>
        <source>Import Settings</source>
        <translation>設定を読み込む</translation>
    </message>
    <message>
        <source>Load app preferences from a settings export.</source>
        <translation>書き出した設定からアプリの環境設定を読み込みます。</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>読み込む</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>履歴を書き出す</translation>
    </message>
    <message>
        <source>Save your clipboard history to a file.</source>
        <translation>クリップボード履歴をファイルに保存します。</translation>
    </message>
    <message>
        <source>Import History</source>
        <translation>履歴を読み込む</translation>
    </message>
    <message>
        <source>Merge history from a previous export.</source>
        <translation>以前に書き出した履歴を統合します。</translation>
    </message>
    <message>
        <source>This will remove all clips and settings for both plain and encrypted modes.</source>
        <translation>通常モードと暗号化モードの両方のすべてのクリップと設定が削除されます。</translation>
    </message>
    <message>
        <source>Erase all data</source>
        <translation>すべてのデータを消去</translation>
    </message>
    <message>
        <source>Import Clipboard History?</source>
        <translation>クリップボード履歴を読み込みますか?</translation>
    </message>
    <message>
        <source>Imported clips will be merged into your current history.</source>
        <translation>読み込んだクリップは現在の履歴に統合されます。</translation>
    </message>
    <message>
        <source>Export Mode</source>
        <translation>書き出しモード</translation>
    </message>
    <message>
        <source>Choose export format.</source>
        <translation>書き出し形式を選択してください。</translation>
    </message>
    <message>
        <source>Export Encrypted (Default)</source>
        <translation>暗号化して書き出す (デフォルト)</translation>
    </message>
    <message>
        <source>Export Plain</source>
        <translation>暗号化せずに書き出す</translation>
    </message>
    <message>
        <source>Clipboard Content</source>
        <translation>クリップボードの内容</translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n 項目</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n types</source>
        <translation>
            <numerusform>%n タイプ</numerusform>
        </translation>
    </message>
    <message>
        <source>Change Count: %@</source>
        <translation>変更回数: %@</translation>
    </message>
    <message>
        <source>Clipboard is empty</source>
        <translation>クリップボードは空です</translation>
    </message>
    <message>
        <source>No data available for this type.</source>
        <translation>このタイプのデータはありません。</translation>
    </message>
    <message>
        <source>Not read in time: the copying app was too slow to send this type.</source>
        <translation>時間内に読み取れませんでした: コピー元のアプリがこのタイプを送るのが遅すぎました。</translation>
    </message>
    <message>
        <source>Not assigned yet</source>
        <translation>まだ割り当てられていません</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Your desktop assigns this shortcut. Recording a new one asks it again.</source>
        <translation>このショートカットはデスクトップが割り当てます。新しく記録すると、デスクトップに改めて依頼します。</translation>
    </message>
    <message>
        <source>KDE Plasma keeps the keys it assigned: change them in System Settings › Shortcuts.</source>
        <translation>KDE Plasma は割り当てたキーを保持します。変更はシステム設定 › ショートカットで行ってください。</translation>
    </message>
    <message>
        <source>In your desktop's keyboard settings, bind a shortcut to this command:</source>
        <translation>デスクトップのキーボード設定で、このコマンドにショートカットを割り当ててください:</translation>
    </message>
    <message>
        <source>In %@'s keyboard settings, bind a shortcut to this command:</source>
        <translation>%@ のキーボード設定で、このコマンドにショートカットを割り当ててください:</translation>
    </message>
    <message>
        <source>%@ binds keys in its config file. Add this line to %@, then reload it with %@:</source>
        <translation>%@ はキーを設定ファイルで割り当てます。%@ に次の行を追加し、%@ で読み込み直してください:</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.</source>
        <translation>このデスクトップではカーソル位置への貼り付けは利用できません。Ctrl+V で貼り付けてください。</translation>
    </message>
    <message>
        <source>The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. The next paste will ask again.</source>
        <translation>デスクトップが貼り付けを許可しませんでした。クリップはクリップボードにあります。Ctrl+V で貼り付けてください。次の貼り付けでは再び確認されます。</translation>
    </message>
    <message>
        <source>In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and add a shortcut on Ctrl+Alt+V (Super+V opens GNOME&apos;s notification list) with this command:</source>
        <translation>GNOME 設定で「キーボード › ショートカットの表示とカスタマイズ › カスタムショートカット」を開き、次のコマンドのショートカットを Ctrl+Alt+V に追加してください (Super+V は GNOME の通知一覧を開きます):</translation>
    </message>
    <message>
        <source>In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that runs this command:</source>
        <translation>システム設定で「ショートカット」›「カスタムショートカット」を開き、このコマンドを実行するグローバルショートカットを追加してください:</translation>
    </message>
    <message>
        <source>a custom shortcut in GNOME Settings</source>
        <translation>GNOME の設定のカスタムショートカット</translation>
    </message>
    <message>
        <source>a custom shortcut in System Settings</source>
        <translation>システム設定のカスタムショートカット</translation>
    </message>
    <message>
        <source>a key bound in %@&apos;s settings</source>
        <translation>%@ の設定で割り当てたキー</translation>
    </message>
    <message>
        <source>a key bound in your desktop&apos;s settings</source>
        <translation>デスクトップの設定で割り当てたキー</translation>
    </message>
</context>
</TS>
