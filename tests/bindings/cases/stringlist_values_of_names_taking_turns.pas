program p;
{ Values of names that take turns, read over and over, in a short list and
  in a long one: each read is the value its line holds at that moment,
  across writes of that line and of another, insertions, deletions,
  exchanges, sorting and writes through Values; a value read and then
  changed leaves the list's value as it was. }
procedure ReadInTurns(L, N: TStringList);
var i: Integer; s: String;
begin
  s := '';
  for i := 0 to 9 do s := s + L.Values[N.Strings[i mod 5]] + ',';
  Out(s);
end;
procedure Walk(count: Integer);
var L, N: TStringList; i: Integer; a: String;
begin
  L := L.Create;
  N := N.Create;
  for i := 1 to count do L.Add('K' + IntToStr(i) + '=v' + IntToStr(i));
  N.Add('K2');
  N.Add('K7');
  N.Add('K11');
  N.Add('k7');
  N.Add('K99');
  ReadInTurns(L, N);
  a := L.Values['K7'];
  a := a + '!';
  Out(a + L.Values[N.Strings[3]]);
  L.Strings[6] := 'K7=seven';
  ReadInTurns(L, N);
  L.Strings[1] := 'K2=two';
  ReadInTurns(L, N);
  L.Insert(0, 'K11=first');
  ReadInTurns(L, N);
  L.Delete(0);
  ReadInTurns(L, N);
  L.Exchange(1, 6);
  ReadInTurns(L, N);
  L.Add('K99=late');
  ReadInTurns(L, N);
  L.Sort;
  ReadInTurns(L, N);
  L.Values['K2'] := 'again';
  ReadInTurns(L, N);
  L.Free;
  N.Free;
end;
begin
  Walk(12);
  Walk(40);
end.
